// The pages typed on: after an edit the engine typesets the page a paint
// asks for once the program is idle (after the keys typed meanwhile), and
// the preview then follows the edited place with its caret.
#pragma once

struct DVI_Document;
struct Viewport;

// A paint asks for pages that are not typeset yet (the preview's
// continue_typesetting).
void Typing_Continue(DVI_Document* document, int page);

// No engine call runs any more: a request the busy engine could not serve
// is served once the program is idle.
void Typing_Engine_Free();

// The caret of a TeX input view moved to 1-based logical (line, column);
// edited tells that the edit changed the pages. After an edit the preview
// follows the caret (now, or once the page typed on is typeset); else its
// caret goes on the place where the paint shows it. 1 when the preview's
// caret was placed.
int Typing_Caret_Moved(Viewport* view, int line, int column, bool edited);
