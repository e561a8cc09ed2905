#include "apps/refkeep/bib_loader.h"

#include <btparse.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/refkeep/bib_source.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/load_messages.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/parser_child.h"
#include "apps/refkeep/parser_guard.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/tree_records.h"

// btparse's tree printer; exported by the library but not declared.
extern "C" void dump_ast(char* message, AST* root);

namespace {

void dump_entry(AST* tree)
{
    char head[] = "AST for whole entry:\n";
    dump_ast(head, tree);
}

// What one parsed item gave: its kind and how many records of each list.
struct ParsedItem {
    BibItemKind kind;
    size_t entries_from, entries_to;
    size_t strings_from, strings_to;
    size_t comments_from, comments_to;
};

BibItemKind kind_of(bt_metatype metatype)
{
    switch (metatype) {
    case BTE_REGULAR: return BibItemKind::kEntry;
    case BTE_MACRODEF: return BibItemKind::kStrings;
    case BTE_PREAMBLE: return BibItemKind::kPreamble;
    case BTE_COMMENT: return BibItemKind::kComments;
    default: return BibItemKind::kText;
    }
}

// Pairs the file's stretches with what the parser read, item by item. When
// they disagree (a broken file, which loads read-only anyway) the file has
// no source and a save writes it whole.
void attach_source(BibFile& file, const std::vector<BibSourceSpan>& spans, const std::vector<ParsedItem>& items)
{
    size_t next = 0;
    for (const BibSourceSpan& span : spans) {
        BibSourcePiece piece;
        piece.kind = span.kind;
        piece.text = span.text;
        if (span.kind != BibItemKind::kText) {
            if (next == items.size() || items[next].kind != span.kind) {
                file.source.clear();
                return;
            }
            const ParsedItem& item = items[next++];
            if (item.entries_to > item.entries_from) {
                piece.entry = file.entries[item.entries_from].get();
                piece.entry_at_load = EntryAtLoad(*piece.entry);
            }
            for (size_t i = item.strings_from; i < item.strings_to; ++i) {
                piece.strings.push_back(file.strings[i].get());
                piece.at_load.push_back(RecordSnapshot(*file.strings[i]));
            }
            for (size_t i = item.comments_from; i < item.comments_to; ++i) {
                piece.comments.push_back(file.comments[i].get());
                piece.at_load.push_back(RecordSnapshot(*file.comments[i]));
            }
        }
        file.source.push_back(std::move(piece));
    }
    if (next != items.size()) file.source.clear();
}

// The whole file as read through `in`: the text the parser reads is the
// text the stretches were cut from, even when another program writes the
// file meanwhile.
std::string read_text(FILE* in)
{
    std::string text;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
    return text;
}

// The parser's process broke down (one of the library's asserts, a crash,
// its exit on a stack overflow) in the item after the `parsed` ones it
// sent. That item's line, and what is known to stop the parser there, go
// to the file's messages as an error, which keeps the file read-only: a
// save would drop everything after that place.
void note_breakdown(BibFile& file, const ParserRun& run, const std::vector<BibSourceSpan>& spans, size_t parsed)
{
    int line = spans.empty() ? 1 : spans.back().line;
    size_t seen = 0;
    for (const BibSourceSpan& span : spans) {
        if (span.kind == BibItemKind::kText) continue;
        if (seen++ == parsed) {
            line = span.line;
            break;
        }
    }
    std::string why = "the BibTeX parser " + run.ended;
    if (auto spot = FindUnreadableSpot(spans)) {
        line = spot->line;
        why += " on " + spot->reason;
    }
    CollectLoadMessage(file, kMessageUsageError, line,
                       (why + "; the items before this place are shown, and the file stays read-only").c_str());
}

void add_tree(BibFile& file, AST* tree)
{
    switch (tree->metatype) {
    case BTE_REGULAR: AddEntryFromTree(file, tree); break;
    case BTE_MACRODEF: AddStringsFromTree(file, tree); break;
    case BTE_PREAMBLE: AppendPreambleFromTree(file, tree); break;
    case BTE_COMMENT: AddCommentFromTree(file, tree); break;
    case BTE_UNKNOWN:
        ReportMessage("ERROR: ", "There is unknown entry in BIB-file");
        dump_entry(tree);
        break;
    default:
        ReportMessage("ERROR: ", "There is strange entry in BIB-file");
        dump_entry(tree);
        break;
    }
}

}  // namespace

void StartBibParser()
{
    bt_initialize();
    InitTypeTable();
    InitFieldTable();
}

void StopBibParser() { bt_cleanup(); }

std::unique_ptr<BibFile> LoadBibFile(const std::string& path, std::string* refusal)
{
    auto refuse = [&](const char* head, const std::string& why) {
        ReportMessage(head, why.c_str());
        if (refusal) *refusal = head + why;
        return nullptr;
    };
    // What a save killed in this folder left behind goes at the next load.
    RemoveStaleSaves(path);
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return refuse("ERROR: Can't open file: ", path + " (" + std::strerror(errno) + ")");
    auto file = std::make_unique<BibFile>();
    NoteDiskState(*file, fileno(in));
    const std::string text = read_text(in);
    std::fclose(in);
    const std::vector<BibSourceSpan> spans = SplitBibSource(text);
    file->path = path;
    file->base_name = BaseNameOf(path);
    file->read_only = access(path.c_str(), W_OK) != 0;

    // A file without an item (empty, or only text between items, which
    // BibTeX skips) is an empty database, which btparse would call a
    // syntax error.
    ParserRun run;
    if (std::any_of(spans.begin(), spans.end(), [](const BibSourceSpan& span) { return span.kind != BibItemKind::kText; }))
        run = ParseInChild(text, path);
    else
        run.finished = true;
    std::vector<ParsedItem> items;
    for (ParserEvent& event : run.events) {
        if (!event.is_tree) {
            CollectLoadMessage(*file, event.message_class, event.line, event.text.c_str());
            continue;
        }
        AST* tree = event.tree.root();
        ParsedItem item{kind_of(tree->metatype), file->entries.size(), 0, file->strings.size(), 0,
                        file->comments.size(), 0};
        add_tree(*file, tree);
        item.entries_to = file->entries.size();
        item.strings_to = file->strings.size();
        item.comments_to = file->comments.size();
        items.push_back(item);
    }
    if (run.gave_up) {
        ReportMessage("ERROR: The parser gave up on ", path.c_str());
        if (file->error_count == 0) ++file->error_count;
    } else if (!run.finished) {
        note_breakdown(*file, run, spans, items.size());
    }
    attach_source(*file, spans, items);
    // A save killed while it wrote this file in place left its old text
    // beside it, and the file may hold part of each: it is not written
    // over until the user has looked.
    if (std::string kept = StaleKeptCopy(path, file->disk.inode); !kept.empty())
        CollectLoadMessage(*file, kMessageLexError, 0,
                           ("an interrupted save left the file's old text in " + kept +
                            "; the file may hold part of each and stays read-only")
                               .c_str());
    file->preamble_at_load = file->preamble;
    return file;
}
