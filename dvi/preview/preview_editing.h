// Working on the typeset text of the preview: the text tool's selection
// among the stop points (mapped into the editor's selection in source
// order), and deleting typeset text, which deletes its source.
#pragma once

#include <cstdint>

// The selection of the paint's stop points: [first, last).
struct PreviewSelection {
    bool active = false;
    int first = -1, last = -1;
};
PreviewSelection& Preview_Selection();
// The selection becomes [first, last) (none when first >= last) and is
// highlighted so on the window.
void Set_Preview_Selection(int first, int last);

// The text tool between a left press and its release.
struct TextToolState {
    int anchor = -1;
    int current = -1;
};

// Starts at the stop point nearest to the window point: 1, or 0 when
// the paint has no stop point there. An earlier selection is dropped.
int Text_Tool_Begin(TextToolState* state, int x, int y);
// Follows the pointer; on release the range anchor..current becomes the
// selection (none for a click, or across two source files) and the
// editor's selection follows it. Returns 1 on release, else 0.
int Text_Tool(TextToolState* state, int x, int y, bool release);
// Drops the selection.
void DVI_Hide_Selection();
// The selection was made or changed by `by`: the script hears whether one
// is shown now (its procedure "EnableRegionCommands").
void Selection_Changed(const char* by);

// Selecting with the caret: the end of the selection that a caret at
// `caret` holds stays as the anchor while the caret moves; without a
// selection, or with the caret on neither end, the caret itself.
int Selection_Anchor(int caret);
// The selection becomes the stop points between the anchor and the caret
// (in page order) and the editor selects their source, its caret at the
// caret's end. 1 when the editor's selection followed, 0 when there was
// no source to select, -1 when the ends are of two source files.
int Extend_Selection(int anchor, int caret);

// The caret and the selection go to a source position (the caret record's
// file special, 0 for any file, and 1-based line and column): the caret
// on the character there, the typeset words around it selected. 1 when
// the position was found among the stop points.
int DVI_Search(uint32_t file_special, int line, int column);

// Deletes the source of the stop points [first, second): both must have
// a source position in one file, and the source between them must be
// just what the page shows there (Source_Spells_Typeset). 1 done, 0
// refused (no source, two files), -1 refused because the source holds
// more than the page shows or the editor found unbalanced groups.
int DVI_DELETE(int first, int second);
// Delete and Backspace on the page: the character after (before) the
// caret, with word (Ctrl) up to the next word's start (from the start of
// the word before the caret), or the selection when there is one. Results
// as DVI_DELETE.
int Delete_Forward(bool word);
int Delete_Backward(bool word);

