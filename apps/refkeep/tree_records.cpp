#include "apps/refkeep/tree_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "apps/refkeep/load_messages.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/value_rules.h"

FILE* EntryTraceStream = nullptr;

namespace {

bool holds_marker(const char* text)
{
    return std::strchr(text, MacroOpen) != nullptr || std::strchr(text, MacroClose) != nullptr;
}

// The trees are walked by hand rather than with btparse's traversal
// calls, which end the process on shapes that a broken file can produce
// ("found comment or preamble with non-string value"). An entry node holds
// its type; under it lie the key (regular entries) and the fields, each
// field holding its value parts; @PREAMBLE and @COMMENT hold the parts.

bool is_value_part(const AST* node)
{
    return node->nodetype == BTAST_STRING || node->nodetype == BTAST_NUMBER ||
           node->nodetype == BTAST_MACRO;
}

// The stored form of the value parts from `first` on; false when a string
// part holds a marker byte, which the stored form could not tell apart
// from a macro reference.
bool stored_value(const AST* first, std::string& out)
{
    out.clear();
    for (const AST* part = first; part; part = part->right) {
        if (!is_value_part(part) || !part->text) continue;
        if (holds_marker(part->text)) return false;
        if (part->nodetype == BTAST_MACRO) {
            out += MacroOpen;
            out += part->text;
            out += MacroClose;
        } else {
            out += part->text;
        }
    }
    return true;
}

const char* entry_key(const AST* tree)
{
    for (const AST* n = tree->down; n; n = n->right)
        if (n->nodetype == BTAST_KEY) return n->text;
    return nullptr;
}

void count_error(BibFile& file, AST* node, const char* text)
{
    CollectLoadMessage(file, kMessageLexError, node->line, text);
}

const char* kMarkerInValue = "value holds a control byte; the entry is left out and the file is read-only";

void trace_entry(const BibEntry& entry)
{
    if (!EntryTraceStream) return;
    std::fprintf(EntryTraceStream, "Entry: @%s{%s} %zu fields\n", TypeName(entry.type).c_str(),
                 entry.key.c_str(), entry.fields.size());
    for (const BibField& f : entry.fields)
        std::fprintf(EntryTraceStream, "  %s=%s\n", FieldName(f.name).c_str(), f.value.c_str());
}

}  // namespace

int AddEntryFromTree(BibFile& file, AST* tree)
{
    int crossref = FieldIndex("crossref");
    const char* key = entry_key(tree);
    if (!key || !*key) {
        ReportMessage("ERROR: ", "invalid entry will be just skipped.");
        return 0;
    }
    ReportMessage("Adding Entry: ", key);

    auto entry = std::make_unique<BibEntry>();
    entry->key = key;
    entry->type = TypeIndex(tree->text ? tree->text : "");
    if (entry->type < 0) {
        count_error(file, tree, "Type Table full; the entry is left out and the file is read-only");
        return 0;
    }
    for (AST* field = tree->down; field; field = field->right) {
        if (field->nodetype != BTAST_FIELD || !field->text) continue;
        BibField f{FieldIndex(field->text), {}};
        if (f.name < 0) {
            count_error(file, field, "Field Table full; the entry is left out and the file is read-only");
            return 0;
        }
        if (!stored_value(field->down, f.value)) {
            count_error(file, field, kMarkerInValue);
            return 0;
        }
        entry->fields.push_back(std::move(f));
    }
    // A crossref field goes first, so the entry it names can be found
    // before any field is shown; the last one found wins.
    auto& fields = entry->fields;
    for (size_t i = fields.size(); i-- > 1;) {
        if (crossref >= 0 && fields[i].name == crossref) {
            std::rotate(fields.begin(), fields.begin() + static_cast<long>(i),
                        fields.begin() + static_cast<long>(i) + 1);
            break;
        }
    }
    trace_entry(*entry);
    file.entries.push_back(std::move(entry));
    return 1;
}

int AddStringsFromTree(BibFile& file, AST* tree)
{
    for (AST* field = tree->down; field; field = field->right) {
        if (field->nodetype != BTAST_FIELD || !field->text) continue;
        auto string = std::make_unique<BibString>();
        string->name = field->text;
        if (!stored_value(field->down, string->value)) {
            count_error(file, field, kMarkerInValue);
            continue;
        }
        ReportMessage("Adding String: ", string->name.c_str());
        ReportMessage("String  Value: ", string->value.c_str());
        file.strings.push_back(std::move(string));
    }
    return 1;
}

int AppendPreambleFromTree(BibFile& file, AST* tree)
{
    ReportMessage("Preamble: ", nullptr);
    for (AST* part = tree->down; part; part = part->right) {
        if (!is_value_part(part) || !part->text) continue;
        const char* text = part->text;
        size_t length = std::strlen(text);
        if (file.preamble.size() + length + 2 >= kPreambleSize) {
            ReportMessage("ERROR: Preamble too long in ", file.path.c_str());
            ReportMessage("ERROR: call Pellix Technical support to solve the problem", nullptr);
            // The dropped part would be lost by the next save: keep the
            // file read-only instead.
            count_error(file, part, "Preamble too long; the part is left out and the file is read-only");
            continue;
        }
        file.preamble += text;
        file.preamble += "\r\n";
    }
    return 1;
}

int AddCommentFromTree(BibFile& file, AST* tree)
{
    for (AST* part = tree->down; part; part = part->right) {
        if (!is_value_part(part) || !part->text) continue;
        ReportMessage("Comment: ", part->text);
        file.comments.push_back(std::make_unique<BibComment>(BibComment{part->text}));
    }
    return 1;
}
