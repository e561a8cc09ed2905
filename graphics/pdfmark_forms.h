// pdfmark's named pictures: what a document draws between /BP and /EP is
// recorded, not painted, and /SP paints it again under the current matrix,
// as a PDF writer's form XObject would be shown (pgf's transparency groups
// through dvips; its fadings are such forms too, which only its soft masks
// use, so they are never shown).
#pragma once

#include <string>

// /BP: the drawing that follows is recorded into the form called name
// (the /_objdef's name, "" for a form nothing can show).
void PdfmarkForms_Begin(const std::string& name);
// /EP: ends the innermost form; the drivers it replaced draw again.
void PdfmarkForms_End();
// /SP: paints the form called name through the current driver, its
// drawing moved from the matrix of its /BP to the current one. Unknown
// names paint nothing.
void PdfmarkForms_Show(const std::string& name);
// Ends the forms a page left open and forgets every form: the page's unit
// of work is over and the fonts its forms use go with it.
void PdfmarkForms_Close();
// A restore to save level `level` forgets the forms begun at a deeper
// level: the fonts they drew with are gone.
void PdfmarkForms_Restored(int level);
