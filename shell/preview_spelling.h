// The word processor's preview checks the spelling of its pages with the
// editor's checker: while "SpellHighlighting" is on and "SpellTarget" has
// the preview's bit (2), words of a page the current dictionary does not
// know are underlined on the page.
#pragma once

struct PageSpelling;

// Fills the checker when the page's words are to be checked; false
// otherwise. The preview's page_spelling procedure.
bool Preview_Page_Spelling(PageSpelling* checker);
