// The document tree's four images, from the bitmaps "NoDoc", "NoKeys",
// "Unused" and "Used" of the TeX tree (TreeImage order).
#pragma once

#include <wx/imaglist.h>

namespace guidara {

// A new image list of 16 x 16 images; "ERROR: unloaded some bitmaps" is
// reported when fewer than four load (the missing ones stay blank).
wxImageList* MakeTreeImages();

}  // namespace guidara
