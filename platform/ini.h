// INI files with the semantics of the Windows private-profile functions,
// which every INI file of the suite was written for.
//
// Reading:
//   - section and key names compare without regard to ASCII case, after
//     leading and trailing blanks are trimmed (the caller's names too);
//   - a key line is "key=value": key and value are trimmed, one matching
//     pair of outer '"' or '\'' around the value is removed, there are no
//     inline comments, and "k=a=b" gives k the value "a=b";
//   - lines beginning ';' are comments; lines without '=' are not keys;
//     lines before the first section header belong to no section;
//   - the first matching key of a section wins, and only the first of
//     several sections with the same name is read;
//   - lines may end in LF or CRLF.
// Every call reads the file anew: there is no cache here (callers that
// want one keep their own).
//
// Writing replaces the matching key's line in place, appends a new key
// after the last entry of its section and a new section at the end of the
// file; every other line keeps its bytes. The new text goes to a temporary
// file in the same folder that is renamed over the old one, under a lock
// per file, so readers see the old or the new file and never half of one,
// and two writers never lose each other's change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellix::platform {

// The value of `key` in `section`, untruncated; nullopt when the file,
// the section or the key is missing.
std::optional<std::string> ini_value(const std::string& path, const char* section,
                                     const char* key);

// The profile API's reading call, into the caller's buffer of `size` bytes:
//   - section and key given: the value, or `default_value` (NULL means "",
//     trailing blanks removed) when absent. A value that does not fit is
//     cut to size - 1 characters. Returns the characters stored.
//   - key NULL: the key names of the section, each ending in NUL, the list
//     ending in one more NUL. Duplicate keys are listed each time; comment
//     lines and lines without '=' are not.
//   - section NULL: the section names of the file, in the same form.
//   A list that does not fit is cut, ends in two NULs and the call returns
//   size - 2. With size 0 nothing is stored and 0 is returned.
std::size_t ini_read_string(const std::string& path, const char* section, const char* key,
                            const char* default_value, char* out, std::size_t size);

// The lists of ini_read_string as vectors.
std::vector<std::string> ini_key_names(const std::string& path, const char* section);

// Every key of `section` with its value, in the order of ini_key_names
// (a repeated key is listed each time, with the value ini_value gives
// it), from one reading of the file: for sections of many keys, which
// reading key by key would read the file once per key.
std::vector<std::pair<std::string, std::string>> ini_section_entries(const std::string& path,
                                                                     const char* section);
std::vector<std::string> ini_section_names(const std::string& path);

// The profile API's writing call:
//   - value given: set the key (the file and the section are created when
//     missing);
//   - value NULL: delete the key (every line of it in the section that
//     reads see);
//   - key NULL: delete the section, including any repeats of it.
// A value whose outer blanks or outer quotes would be lost on reading back
// is written inside one more pair of '"', so it reads back unchanged.
// Refused, with nothing written: CR or LF in any name or value, ']' in a
// section name, '=' in a key, an empty section name or key, and a key
// beginning '[' or ';' (it would read back as a section header or a
// comment). Returns false with a readable reason in *error when the write
// is refused or fails; the file is then unchanged.
bool ini_write_string(const std::string& path, const char* section, const char* key,
                      const char* value, std::string* error = nullptr);

}  // namespace pellix::platform
