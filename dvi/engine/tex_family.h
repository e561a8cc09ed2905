// The operator family through which the prolog drives the TeX engine:
// loading it, starting and continuing the typesetting, and the engine's
// errors and control sequences.
#pragma once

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

// The preview needs page `page` (0-based) of the engine document that the
// engine has not typeset yet: the engine continues until it exists or the
// run ends, and the document's page tables follow.
void Continue_To_Page(DVI_Document* document, int page);

}  // namespace TeXLink
