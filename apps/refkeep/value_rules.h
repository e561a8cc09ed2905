// The character rules of keys and values, and the stored value form.
//
// A BibTeX value is a list of parts joined by '#'. It is stored as its
// parts run together: string parts as their inner text, numbers as their
// digits, and a macro part as MacroOpen, the macro name, MacroClose. The
// two markers are control bytes that no text encoding uses for letters,
// so UTF-8 and Latin-1 values (whose bytes include 0xAB and 0xBB, as in
// "ë" = C3 AB) never read as macro references. The windows show them as
// guillemets.
#pragma once

#include <string>

constexpr char MacroOpen = '\x01';
constexpr char MacroClose = '\x02';

// Deletes every character with code 1..32 from `key` in place; returns 1
// when none of the forbidden characters " # % ' ( ) , = { } and space
// remains, else 0. Applies to entry keys, string names and field names.
int IsValidKey(std::string& key);
// Deletes every forbidden character from `key` in place.
void StripKeyChars(std::string& key);

// The first problem of a stored value as a message, or NULL when it is a
// value that can be written back.
const char* CheckValueSyntax(const std::string& value);
