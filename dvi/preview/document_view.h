// Which document the preview shows: opening one (from a file or the
// engine), running the prolog's outline script for it, and jumping to a
// label in it.
#pragma once

#include <string>

struct DVI_Document;

// Makes an opened document the preview's current one: the position
// before goes on the history, the document's paper, page and zoom are taken,
// and a new or reactivated document gets its outline script. With a label
// the view jumps there ("ERROR: Can't find hyper label: " when it is
// absent, the page indicator updated under `reason`); without one a
// document other than the previous is shown from the top of its page.
void Preview_Show_Document(DVI_Document* document, const std::string& label, const char* reason);

// Takes the document's paper (its papersize special, the installation's
// paper without one) as the preview's page size; true when the size changed, which the
// caller lays the slide out again for.
bool Preview_Take_Paper(const DVI_Document* document);
// Takes the document's paper and lays the slide out again when it changed:
// a rerun may choose another, and the engine's document has its papersize
// special only once its first page is made.
void Preview_Follow_Paper(const DVI_Document* document);

// Runs the prolog's "OpenDoc" for the document (and "StartDoc" the first
// time it is opened) with the document current for the script, then
// rebuilds the outline pane: a file's own bookmarks are its outline when
// the prolog made none. The preview's own document and page are kept.
void Reload_Outline(DVI_Document* document);
// Positive while "OpenDoc" runs.
int Outline_Rebuild_Counter();

// The page of a label of the current document (see Find_Label), -1 when
// there is none. The document writer asks it for destinations it has no
// page for.
int Find_Label_Page(const char* label, int approximate);

// Jumps to the label's page and line, remembering the position before.
// With a text (an outline entry's title, whose label may name only the
// heading's page), the place on that page of the first text that reads
// as it, when there is one. 1 found, 0 not (reported).
int Goto_Label(const char* label, const std::string& text = {});
