#include "apps/refkeep/bib_loader.h"

#include <btparse.h>
#include <unistd.h>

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

void BtparseErrorHook(bt_error* error)
{
    if (!file_being_loaded) return;
    CollectLoadMessage(*file_being_loaded, static_cast<int>(error->errclass), error->line,
                       error->message ? error->message : "");
}

void dump_entry(AST* tree)
{
    char head[] = "AST for whole entry:\n";
    dump_ast(head, tree);
}

void add_tree(BibFile& file, AST* tree)
{
    switch (bt_entry_metatype(tree)) {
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

// btparse sends every message of every class to the handler in its table,
// which is this function by name: defining it here puts the program's
// collector in place of the library's printer to standard error.
extern "C" void print_error(bt_error* error) { BtparseErrorHook(error); }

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
        boolean status = 0;
        AST* tree = bt_parse_entry(in, name.data(), BTO_NOSTORE, &status);
        if (!tree) break;
        add_tree(*file, tree);
        bt_free_ast(tree);
    }
    file_being_loaded = nullptr;
    std::fclose(in);
    return file;
}
