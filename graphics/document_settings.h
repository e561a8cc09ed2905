// Settings of the whole process that document content can change: the
// glyph cache's limit, the current driver's text output mode, the
// display's world transform flags and the picture loadmetafile holds. They
// go back to what they were when the document ends, so that the next
// document and the program find them as they were.
#pragma once

// Called by an operator before it changes one of them: the first call of
// a document (while the safe mode is on) keeps their values for the end.
void DocumentSettings_Keep();
