// The field rules of entry types, read from Refkeep's INI: which fields a
// type needs, how their labels are coloured, what is missing, and the
// tooltip and help texts built from the tips and descriptions.
//
// A type's section lists its fields as name=flags. The first character of
// the flags: '*' mandatory (text after it names an alternative that also
// meets the requirement), '#' ignored, '!' optional and coloured like
// crossref, anything else optional. A field the section does not list
// counts as '#'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The flag character of `field` in `type` ('\0' for an empty value).
char FieldFlag(const std::string& type, const std::string& field);

// The label colour as 0x00BBGGRR: crossref or '!' dark red, '#' dark
// green, '*' dark blue, else blue.
uint32_t FieldLabelColour(const std::string& type, const std::string& field);

// One visible field row of the entry editor.
struct FieldRowState {
    std::string name;
    bool inherited;  // shown from the cross-referenced entry
};

// What the add-field controls show for a type and its rows.
struct AddFieldState {
    std::vector<std::string> add_list;  // fields that may be added
    std::string edit_text;              // the first missing mandatory field
    std::string message;                // "There is missed ..." or empty
};
AddFieldState AnalyseFieldRows(const std::string& type, const std::vector<FieldRowState>& rows);

// The field lines of a type's section, NUL-separated and ended by an
// empty line, as NewEntryFromTemplate takes them.
std::string TypeTemplate(const std::string& type);

// Tooltips. `type` may be empty when no type is selected.
std::string LabelTooltip(const std::string& type, const std::string& field);
std::string ValueTooltip(const std::string& field);
std::string DeleteTooltip(const std::string& field);
std::string TypeTooltip(const std::string& type);

// Help line texts.
std::string FieldHelpText(const std::string& field);
std::string EntryEditingHelpText(const std::string& type);
