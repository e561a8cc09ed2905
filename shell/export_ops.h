// Scrivla's exports: the preview family's GeneratePDF and GenerateSVG run
// the export job into the document writer, with the progress dialog and
// the program's message box around it; SavePageImage and
// PageImageLinksForAll save a page as an image and walk its links.
#pragma once

// Installs the document writer's driver (devices "PDF" and "SVG") and
// hands the jobs to the preview family.
void Shell_InstallExportOps();
