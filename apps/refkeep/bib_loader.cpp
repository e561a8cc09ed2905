#include "apps/refkeep/bib_loader.h"

#include <btparse.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/refkeep/bib_source.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/load_messages.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/parser_guard.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/tree_records.h"

// btparse's tree printer; exported by the library but not declared.
extern "C" void dump_ast(char* message, AST* root);

// The parser's current token and its reader (PCCTS), exported by the
// library but not declared.
extern "C" int zztoken;
extern "C" void zzgettok(void);

namespace {

// Whether the parser's last recovery from a syntax error moved past a
// token; see zzresynch below.
bool recovery_consumed = true;

// The record that parser messages belong to, set around each parse call.
BibFile* file_being_loaded = nullptr;

// btparse ends the whole process after a usage or internal error, and some
// broken files lead it into one ("bt_postprocess_field: invalid AST
// node"). The load jumps back out of the parser instead, so a bad file
// costs that file and not the program with the user's unsaved work.
std::jmp_buf parser_gave_up;
bool parser_running = false;

void BtparseErrorHook(bt_error* error)
{
    if (file_being_loaded)
        CollectLoadMessage(*file_being_loaded, static_cast<int>(error->errclass), error->line,
                           error->message ? error->message : "");
    if (parser_running && error->errclass >= BTERR_USAGEERR) std::longjmp(parser_gave_up, 1);
}

// One parser call that cannot end the process: NULL after a fatal error
// (gave_up set) as at the end of the file.
AST* parse_next(FILE* in, char* name, bool& gave_up)
{
    boolean status = 0;
    parser_running = true;
    AST* tree = nullptr;
    if (setjmp(parser_gave_up) == 0) {
        tree = bt_parse_entry(in, name, BTO_NOSTORE, &status);
    } else {
        gave_up = true;
    }
    parser_running = false;
    return tree;
}

// btparse lets go of its current file only when it is asked for an entry
// at the file's end; a file that ends in junk or a fatal error leaves it
// holding the file, and every later file would fail. So it is always
// shown the end once more, its messages about that not kept.
void release_parser(FILE* in, char* name)
{
    file_being_loaded = nullptr;
    if (!std::feof(in)) {
        std::fseek(in, 0, SEEK_END);
        std::fgetc(in);  // sets the end-of-file mark the parser looks at
    }
    bool gave_up = false;
    if (AST* tree = parse_next(in, name, gave_up)) bt_free_ast(tree);
}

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

// The whole file as read through `in`, which is left at its start for the
// parser: the text the parser reads is the text the stretches were cut
// from, even when another program writes the file meanwhile.
std::string read_text(FILE* in)
{
    std::string text;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
    std::rewind(in);
    return text;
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

// Every message of btparse passes through this function of the library,
// which formats it, calls the handler of its class and then, for usage
// and internal errors, ends the process. Defining it here puts the
// program's collector in its place and never ends the process. Syntax
// messages arrive already formatted, with the offending input inside: the
// library would use that text as a format, so a '%' in a broken file could
// crash it; here it is taken as it stands.
extern "C" void report_error(bt_errclass errclass, char* filename, int line, char* item_desc,
                             int item, char* format, va_list arguments)
{
    char message[1024];
    if (errclass == BTERR_SYNTAX || !format) {
        std::snprintf(message, sizeof message, "%s", format ? format : "");
    } else {
        std::vsnprintf(message, sizeof message, format, arguments);
    }
    bt_error error{errclass, filename, line, item_desc, item, message};
    BtparseErrorHook(&error);
}

// The parser's recovery after a syntax error: skip to a token of the set
// (`wd`, bit `mask`) or to the end of the input; when the last recovery
// found its token at once, it moves past one token instead, so that the
// parser cannot stop on the same token again. The library keeps that mark
// in a variable of its own that lives as long as the process and, once
// cleared, is never set again: every file after the first broken one was
// read with the one-token rule, and the same broken file gave other
// messages the second time it was loaded. Here is the library's rule,
// unchanged within a file, with the mark set afresh by each load. The
// library calls this function through its symbol table, so this
// definition takes the place of its own, as report_error's does.
extern "C" void zzresynch(unsigned char* wd, unsigned char mask)
{
    constexpr int kEndOfInput = 1;  // zzEOF_TOKEN of the grammar
    if (!recovery_consumed) {
        zzgettok();
        return;
    }
    if ((wd[zztoken] & mask) || zztoken == kEndOfInput) {
        recovery_consumed = false;
        return;
    }
    while (!(wd[zztoken] & mask) && zztoken != kEndOfInput) zzgettok();
    recovery_consumed = true;
}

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
    const std::vector<BibSourceSpan> spans = SplitBibSource(read_text(in));
    if (auto spot = FindUnreadableSpot(spans)) {
        std::fclose(in);
        return refuse("ERROR: Can't read Bib-file: ",
                      path + ": line " + std::to_string(spot->line) + ": " + spot->reason);
    }
    auto file = std::make_unique<BibFile>();
    NoteDiskState(*file, fileno(in));
    file->path = path;
    file->base_name = BaseNameOf(path);
    file->read_only = access(path.c_str(), W_OK) != 0;

    for (bt_metatype m : {BTE_MACRODEF, BTE_REGULAR, BTE_COMMENT, BTE_PREAMBLE})
        bt_set_stringopts(m, 0);

    std::string name = path;  // btparse wants a writable name
    std::vector<ParsedItem> items;
    recovery_consumed = true;  // what an earlier file did is no part of this one
    for (;;) {
        file_being_loaded = file.get();
        bool gave_up = false;
        AST* tree = parse_next(in, name.data(), gave_up);
        if (gave_up) {
            ReportMessage("ERROR: The parser gave up on ", path.c_str());
            if (file->error_count == 0) ++file->error_count;
            break;
        }
        if (!tree) break;
        ParsedItem item{kind_of(tree->metatype), file->entries.size(), 0, file->strings.size(), 0,
                        file->comments.size(), 0};
        add_tree(*file, tree);
        item.entries_to = file->entries.size();
        item.strings_to = file->strings.size();
        item.comments_to = file->comments.size();
        items.push_back(item);
        bt_free_ast(tree);
    }
    release_parser(in, name.data());
    std::fclose(in);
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
