// Lookups in the scripts' tables for the TeX line parser: the accents and
// syntax dictionaries (keyed by a command's text) and the highlight list.
#pragma once

#include <cstdint>

#include "editor/tex_line_parser.h"

// The value stored under a command's text (its first capacity bytes, at
// most 128), or none. Keys are interned names, so a text that no name has
// is not looked up at all.
const PSObject* tex_linelookup(const PSObject& dict, const uint16_t* codes, int n, int capacity);

// True when o is the name with that text (a literal that lives for ever).
bool tex_isname(const PSObject& o, const char* text);

// An accent table: a string or unicode string, and its entry at index.
bool tex_isaccenttable(const PSObject& o);
unsigned tex_accententry(const PSObject& o, unsigned index);
