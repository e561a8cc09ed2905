// The operator family through which the prolog drives the TeX engine:
// loading it, starting and continuing the typesetting, and the engine's
// errors and control sequences.
#pragma once

#include <functional>

#include "dvi/dvi_document.h"
#include "ps/exec.h"

extern const PSOpName TeX_OpNames[];
int32_t TeX_Dispatch(int index, PSExecFrame* frame, PSObject* object);
PSOpFamily TeX_Family();

namespace TeXLink {

// The engine document "tex.start" opened, or none.
DVI_Document* Engine_Document();
// "tex.restart" asked for a restart; the request is taken (cleared).
bool Take_Restart_Request();
// What the shell runs after the event that asked for it: the engine
// restarts and the preview shows the new pages.
void Restart_Engine();

// Idle time for the rest of a document opened ("tex.start"), when the
// user's keys or clicks came before it was whole: the engine typesets on
// in short steps while `other_work` says nothing else waits. True while
// more is to come; once the document is whole the preview takes the pages
// again and the script hears "$TypesetEnded".
bool Continue_Opening_Run(const std::function<bool()>& other_work);
// An edit gives the rest of the opening run up: the engine typesets the
// pages asked for from the edit on, as after any edit.
void Drop_Opening_Run();

// The preview needs page `page` (0-based) of the engine document that the
// engine has not typeset yet: the engine continues until it exists or the
// run ends, and the document's page tables follow.
void Continue_To_Page(DVI_Document* document, int page);

}  // namespace TeXLink
