// The word processor's preview checks the spelling of its pages with the
// editor's checker: while "SpellHighlighting" is on and "SpellTarget" has
// the preview's bit (2), words of a page the current dictionary does not
// know are underlined on the page.
#pragma once

struct PageSpelling;

// Fills the checker when the page's words are to be checked; false
// otherwise. The preview's page_spelling procedure.
bool Preview_Page_Spelling(PageSpelling* checker);

// The kept page images carry the underlines they were drawn with: they
// are dropped, and the preview drawn again, when what decides the
// underlines changed since the last call (the preview's marks on or off,
// the current dictionary or the words it knows, the checker's word
// rules). Scripts change these, so it runs after each script event.
void Preview_Spelling_Follow();
