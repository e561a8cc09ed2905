// Marlet's build of the GDI driver: it draws only the script's button
// faces on the display, never prints and has no preview, so its parameters
// lack the text-run limit and the printing switches (MaxChars,
// Print_via_Bitmap, Print_Mirror, Print_Negative: setting one is reported
// and changes nothing), and a display page starts with black text on a
// black background instead of the preview's colours.
#pragma once

void Marlet_UseGDIDriver();
