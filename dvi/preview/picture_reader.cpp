// The toolkit's image reader behind the graphics family's loadmetafile:
// any format wx reads, its RGB rows (an alpha channel is not kept).
#include <cstring>

#include <wx/image.h>
#include <wx/log.h>

#include "dvi/preview/texview.h"
#include "graphics/picture.h"

namespace {

bool read_with_toolkit(const char* path, Picture* picture) {
    // A file wx cannot read is the loader's answer, not a message box.
    const wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path)) || !image.IsOk()) return false;
    picture->width = image.GetWidth();
    picture->height = image.GetHeight();
    const size_t bytes = static_cast<size_t>(picture->width) * picture->height * 3;
    picture->rgb.resize(bytes);
    std::memcpy(picture->rgb.data(), image.GetData(), bytes);
    return true;
}

}  // namespace

void Preview_Use_Picture_Reader() { Picture_SetReader(read_with_toolkit); }
