// The caret keys of the preview: where each move takes the caret among
// the paint's stop points, and the move itself, the editor's caret (and
// with Shift its selection) following.
#pragma once

enum class CaretMove {
    PreviousPosition,  // the first character of the source position before the caret's
    NextPosition,      // the first character after the caret's source position
    PreviousRun,       // the start of the word left of the caret (or of the caret's own)
    NextRun,           // the start of the word after the caret's
    LineStart,         // back while the characters go left to right
    LineEnd,           // forward while they do
    LineUp,            // the character nearest the caret on the line above
    LineDown,          // and on the line below
};

// The stop point the move takes the caret at index to, -1 when there is
// none with a source position.
int Caret_Move_Target(CaretMove move, int index);

// Moves the caret; with extend (Shift) the selection grows or shrinks from
// the caret's first place, else it goes away. 1 when the caret moved; 0
// when there is no caret or no place to go (the keys then scroll).
int Move_Caret(CaretMove move, bool extend);
