/*
 * Provides the file and colour dialogs through two replaceable function pointers, with helpers for
 * filters and file names. Chooser_Filter builds the '|' form of a filter, and
 * Chooser_With_Default_Extension reads that form to complete a name. Cancelling a toolkit dialog
 * leaves the caller's path or colour unchanged.
 */
#include "shell/gui/choosers.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "shell/my_frame.h"

namespace {

bool toolkit_file(const wxString& title, const wxString& filter, bool save, wxString* path) {
    // Splits the proposal, as the dialog takes folder and name separately.
    const wxFileName proposed(*path);
    wxFileDialog dialog(App_MainFrame, title, proposed.GetPath(), proposed.GetFullName(), filter,
                        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = dialog.GetPath();
    return !path->empty();
}

bool toolkit_colour(wxColour* colour) {
    wxColourData data;
    data.SetColour(*colour);
    // Sixteen greys from black upwards, as custom colours to start from.
    for (int k = 0; k < 16; ++k) data.SetCustomColour(k, wxColour(16 * k, 16 * k, 16 * k));
    wxColourDialog dialog(App_MainFrame, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    *colour = dialog.GetColourData().GetColour();
    return true;
}

// Both pointers are never null: the setters replace null with the toolkit's dialog.
FileChooser file_chooser = toolkit_file;
ColourChooser colour_chooser = toolkit_colour;

}  // namespace

wxString Chooser_Filter(const char* bytes, size_t length) {
    // The bytes "TeX\0*.tex\0\0" become "TeX|*.tex", with no '|' at the end.
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != '\0') {
            out += bytes[i];
            continue;
        }
        // An empty text (two NULs, or a NUL at the very end) ends the list.
        if (i + 1 >= length || bytes[i + 1] == '\0') break;
        out += '|';
    }
    return wxString::FromUTF8(out.data(), out.size());
}

wxString Chooser_With_Default_Extension(const wxString& path, const wxString& filter) {
    // Looks at the last path component alone, so the dot in "v1.2/paper" does not count as an
    // extension.
    const wxString name = path.AfterLast('/');
    if (name.empty() || name.Contains(".")) return path;
    // "description|pattern;pattern|...": the first pattern of the first kind.
    const wxString pattern = filter.AfterFirst('|').BeforeFirst('|').BeforeFirst(';');
    if (!pattern.StartsWith("*.")) return path;
    const wxString extension = pattern.Mid(1);
    // Refuses "*." with nothing after the dot, and "*.*", whose rest is a wildcard.
    if (extension.length() < 2 || extension.find_first_of("*?") != wxString::npos) return path;
    return path + extension;
}

FileChooser Chooser_SetFile(FileChooser chooser) {
    const FileChooser before = file_chooser;
    file_chooser = chooser ? chooser : toolkit_file;
    return before;
}

ColourChooser Chooser_SetColour(ColourChooser chooser) {
    const ColourChooser before = colour_chooser;
    colour_chooser = chooser ? chooser : toolkit_colour;
    return before;
}

FileChooser Chooser_File() { return file_chooser; }
ColourChooser Chooser_Colour() { return colour_chooser; }
