// The console's settings in the program's configuration store: font,
// colours, the number of lines kept and the two process options.
#include "shell/console/run_view.h"

#include <wx/config.h>

namespace {

wxString ColourKey(int index) { return wxString::Format("/RUNView/Color%d", index); }

}  // namespace

// Get(false) does not create a store, so without one the values already set stay. The font is
// assigned directly, without new metrics; the constructor calls CalcMetrics afterwards.
void RUNView::LoadSettings() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    wxString description;
    if (config->Read("/RUNView/Font", &description)) {
        wxFont font;
        // A description that cannot be read as a font on this system leaves the current font in
        // place.
        if (font.SetNativeFontInfo(description) && font.IsOk())
            font_ = font;
    }
    const int defined = DefinedColours();
    for (int i = 0; i < defined; ++i) {
        long packed = 0;
        // A missing key keeps the colour that InitColours gave.
        if (config->Read(ColourKey(i), &packed)) {
            const console::ConsoleRGB rgb = console::UnpackRGB(packed);
            SetColour(i, wxColour(rgb.r, rgb.g, rgb.b));
        }
    }
    SetHistory(int(config->ReadLong("/RUNView/History", console::LineStore::kDefaultHistory)));
    // Both options count as on when nothing has been saved.
    AutoKillChild() = int(config->ReadLong("/RUNView/AutoKillChild", 1));
    CloseOnExit() = int(config->ReadLong("/RUNView/CloseOnExit", 1));
}

// Unlike loading, this creates the configuration store if there is none yet.
void RUNView::SaveSettings() {
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return;
    config->Write("/RUNView/Font", font_.GetNativeFontInfoDesc());
    const int defined = DefinedColours();
    for (int i = 0; i < defined; ++i) {
        const wxColour colour = GetColour(i);
        config->Write(ColourKey(i), console::PackRGB({colour.Red(), colour.Green(), colour.Blue()}));
    }
    config->Write("/RUNView/History", History());
    config->Write("/RUNView/AutoKillChild", AutoKillChild());
    config->Write("/RUNView/CloseOnExit", CloseOnExit());
    // Writes the values out now, not only when the configuration object is destroyed.
    config->Flush();
}
