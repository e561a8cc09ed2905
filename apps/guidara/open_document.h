// Opening a document: every way of opening one (a tree node, a destination
// line, a bookmark, a keyword command) ends here. The document is looked
// for in the installed documentation, fetched from the document server
// into the local download folder when it is not there, and handed to a
// reader chosen by its extension.
#pragma once

#include "apps/guidara/document_launcher.h"
#include "apps/guidara/settings.h"
#include "lokadis/lokadis.h"

#include <string>

namespace guidara {

struct OpenContext {
    GuidaraSettings settings;    // the root folder and the [Extensions] templates
    DocumentLauncher launcher;   // where found documents go
    std::string fetchy;          // the downloader program
    LKDWindow window = 0;        // the main dialog, Fetchy's parent
    // Switched off while a download runs, so that no second document is
    // opened meanwhile; may be NULL.
    void (*enable_dialog)(bool enable) = nullptr;
    // Shows a box that says why a document could not be opened (caption
    // "Guidara Error"): a failed download, no reader; may be NULL.
    void (*show_failure)(const std::string& text) = nullptr;
};

// Opens reference ("file" or "file#parameters" when parameters is
// NULL). Returns nonzero when the document was handed to a reader; every
// failure is reported and leaves everything as it was.
int OpenDocument(const OpenContext& context, const std::string& reference, const char* parameters = nullptr);

}  // namespace guidara
