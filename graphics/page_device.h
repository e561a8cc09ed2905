// The page device dictionary that "currentpagedevice" pushes: what
// PostScript programs read of the page they are drawn on. dvips's prolog
// and figures take the paper from PageSize, and a few ask HWResolution
// how fine device space is before they snap to it.
#pragma once

#include "ps/object.h"

// A new page device dictionary of 8 entries in global VM, holding PageSize
// and HWResolution; a null object when memory runs out.
PSObject PageDevice_New();

// The graphics state's page device dictionary, read-only to PostScript,
// with its entries brought up to the page as it is now: PageSize the
// page's width and height in points (setpagesize), HWResolution the units
// per inch of device space as PostScript sees it (the raster page's
// pixels, else the device units of the page writers), and OutputDevice and
// PageDeviceName the current driver's device.
PSObject PageDevice_Current();
