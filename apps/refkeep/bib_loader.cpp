#include "apps/refkeep/bib_loader.h"

#include <btparse.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

#include "apps/refkeep/load_messages.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/tree_records.h"

// btparse's tree printer; exported by the library but not declared.
extern "C" void dump_ast(char* message, AST* root);

namespace {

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

void StartBibParser()
{
    bt_initialize();
    InitTypeTable();
    InitFieldTable();
}

void StopBibParser() { bt_cleanup(); }

std::unique_ptr<BibFile> LoadBibFile(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) {
        ReportMessage("ERROR: Can't open file: ", path.c_str());
        return nullptr;
    }
    auto file = std::make_unique<BibFile>();
    file->path = path;
    file->base_name = BaseNameOf(path);
    file->read_only = access(path.c_str(), W_OK) != 0;

    for (bt_metatype m : {BTE_MACRODEF, BTE_REGULAR, BTE_COMMENT, BTE_PREAMBLE})
        bt_set_stringopts(m, 0);

    std::string name = path;  // btparse wants a writable name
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
        add_tree(*file, tree);
        bt_free_ast(tree);
    }
    release_parser(in, name.data());
    std::fclose(in);
    return file;
}
