/*
 * Turns the INI's type sections into the colours, missing-field messages, tooltips and help texts
 * of the entry editor. It keeps no state: each answer is read through IniText or IniSectionLines
 * when asked, so the functions may be called in any order. Names are compared without regard to
 * case. AnalyseFieldRows does the most work, walking a type's fields in section order against the
 * rows on screen.
 */
#include "apps/refkeep/field_rules.h"

#include <strings.h>

#include "apps/refkeep/refkeep_ini.h"

namespace {

constexpr size_t kTypeSectionSize = 2048;
constexpr size_t kTipSize = 512;

bool same_name(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool is_special(const std::string& field)
{
    return same_name(field, "crossref") || same_name(field, "key");
}

// The type's field lines as (name, flags) pairs.
std::vector<std::pair<std::string, std::string>> type_fields(const std::string& type)
{
    std::vector<std::pair<std::string, std::string>> fields;
    for (const std::string& line : IniSectionLines(type.c_str(), kTypeSectionSize)) {
        size_t eq = line.find('=');
        // The key `*` holds the type's description, which TypeTooltip reads from the same section;
        // it is not a field.
        if (line.empty() || line[0] == '*' || eq == std::string::npos) continue;
        fields.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return fields;
}

const FieldRowState* row_named(const std::vector<FieldRowState>& rows, const std::string& name)
{
    for (const FieldRowState& row : rows)
        if (same_name(row.name, name)) return &row;
    return nullptr;
}

std::string enclosed(const std::string& name) { return "`" + name + "'"; }

}  // namespace

char FieldFlag(const std::string& type, const std::string& field)
{
    if (same_name(field, "crossref")) return '!';
    return IniText(type.c_str(), field.c_str(), "#", kTypeSectionSize)[0];
}

uint32_t FieldLabelColour(const std::string& type, const std::string& field)
{
    switch (FieldFlag(type, field)) {
    case '!': return 0x000080;
    case '#': return 0x008000;
    case '*': return 0x800000;
    // The NUL of an empty value ends up here as well, so such a field is coloured as optional.
    default: return 0xFF0000;
    }
}

AddFieldState AnalyseFieldRows(const std::string& type, const std::vector<FieldRowState>& rows)
{
    // The section's order decides the order of the add list, which missing field is proposed first
    // and how alternatives are grouped.
    AddFieldState state;
    std::vector<std::string> groups;
    std::string last_group_name;
    for (const auto& [name, flags] : type_fields(type)) {
        const FieldRowState* row = row_named(rows, name);
        if (row) {
            // An inherited row meets the requirement but is not the entry's own field, so it can
            // still be added; a field with its own row is not offered again.
            if (row->inherited) state.add_list.push_back(name);
            continue;
        }
        state.add_list.push_back(name);
        if (flags.empty() || flags[0] != '*') continue;
        std::string alternative = flags.substr(1);
        // With `author=*editor`, a visible editor row is enough, inherited or not, and author is
        // not reported.
        if (!alternative.empty() && row_named(rows, alternative)) continue;
        if (groups.empty()) state.edit_text = name;
        // Alternatives share a group when they follow each other. With `author=*editor` and then
        // `editor=*author`, both missing, author opens a group and editor names it as its
        // alternative, giving `author'/`editor' as one missing field. last_group_name stays
        // author, so a further field naming author joins too; a group opened in between would end
        // that.
        if (!groups.empty() && !alternative.empty() && same_name(alternative, last_group_name)) {
            groups.back() += "/" + enclosed(name);
        } else {
            groups.push_back(enclosed(name));
            last_group_name = name;
        }
    }
    if (groups.empty()) return state;
    if (groups.size() == 1) {
        state.message = "There is missed mandatory field: " + groups[0];
    } else {
        state.message = "There are missed mandatory fields: ";
        for (size_t i = 0; i < groups.size(); ++i) {
            // Two groups read "A and B", three read "A, B, and C".
            if (i > 0) {
                bool last = i + 1 == groups.size();
                if (last && groups.size() == 2) state.message += " and ";
                else if (last) state.message += ", and ";
                else state.message += ", ";
            }
            state.message += groups[i];
        }
    }
    state.message += ".";
    return state;
}

std::string TypeTemplate(const std::string& type)
{
    std::string text;
    for (const std::string& line : IniSectionLines(type.c_str(), kTypeSectionSize)) {
        text += line;
        // The character is appended, not a string literal, which would end at its NUL and add
        // nothing. The result holds embedded NULs, so c_str() alone shows just the first line.
        text += '\0';
    }
    text += '\0';
    return text;
}

std::string LabelTooltip(const std::string& type, const std::string& field)
{
    std::string tip = enclosed(field);
    if (is_special(field)) {
        tip += " is SPECIAL field - ";
    } else if (!type.empty()) {
        // A '!' flag reads as OPTIONAL here; crossref never gets this far, as is_special has
        // caught it.
        char flag = IniText(type.c_str(), field.c_str(), "#", kTypeSectionSize)[0];
        const char* rule = flag == '*' ? "MANDATORY" : flag == '#' ? "IGNORED" : "OPTIONAL";
        tip += std::string(" field is ") + rule + " in entry of `" + type + "' type - ";
    } else {
        tip += " - ";
    }
    tip += IniText("*FieldTips", field.c_str(), "not standard field", kTipSize);
    // The whole tip is cut to 511 bytes, name and rule included, so a long description loses its
    // end.
    return tip.substr(0, kTipSize - 1);
}

std::string ValueTooltip(const std::string& field)
{
    return IniText("*FieldTips", field.c_str(), "", kTipSize);
}

std::string DeleteTooltip(const std::string& field) { return "Removes the field `" + field + "'."; }

std::string TypeTooltip(const std::string& type)
{
    return IniText(type.c_str(), "*", "Custom Entry Type", kTipSize);
}

std::string FieldHelpText(const std::string& field)
{
    std::string help = IniText("*Fields", field.c_str(), "", 4098);
    help += "\n";
    // A look-up in two steps: the Comment section gives the name of another section, whose lines
    // are then added to the help.
    std::string comment = IniText("Comment", field.c_str(), "", 64);
    if (!comment.empty())
        for (const std::string& line : IniSectionLines(comment.c_str(), 4098)) help += line + "\n";
    return help.substr(0, 4097);
}

std::string EntryEditingHelpText(const std::string& type)
{
    std::string help =
        "<Entry Editing> mode Accelerators:\n"
        "\tESC\tReturn to <Entry List> mode.\n"
        "\tAlt+E\tEdits currently selected field in large window.\n"
        "\tAlt+A\tAdd new Field with key name specified in bottom combo box.\n"
        "\tAlr+D\tDelete currently selected field.\n"
        "\tAlr+N\tRename currently selected field (change field key).\n"
        "\tAlt+S\tEdit Strings. It is useful to insert into a field reference on string.\n"
        "\tAlt+P\tEdit Preamble.\n"
        "\tEnter\tInsert proper \\cite command into your document.\n";
    // The type's description comes last, so the cut to 1023 bytes falls on it before the key list.
    help += "`" + type + "' entry is for " + TypeTooltip(type);
    return help.substr(0, 1023);
}
