// Printing through the desktop: the system print dialog of wxWidgets (GTK
// printing), started on the document's paper, chooses printer, paper and
// pages; the pages are drawn onto cairo recording surfaces of the chosen
// paper and handed to the printer through wxWidgets' printing, each
// replayed onto the print context's cairo surface, or written into the
// file that GTK's "Print to File" printer was given.
#pragma once

// Makes it the "Printer" device's backend.
void Shell_InstallPrinting();
