// btparse run in a child process. The library aborts on some inputs (its
// asserts), writes past its buffers on others and ends the process with
// exit() when its stacks overflow; a .bib file is hostile input, so the
// parser runs where none of that can reach the program: a forked child
// parses the text and sends back, in order, every message and every
// entry's parse tree. What the child sent before it died still counts, and
// how it ended is told, so a damaged file costs that file and nothing
// else.
#pragma once

#include <btparse.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// A parse tree rebuilt from what the child sent; the nodes and their texts
// live as long as the ParsedTree, at the same places when it moves.
class ParsedTree {
public:
    AST* root() { return nodes_->nodes.empty() ? nullptr : &nodes_->nodes.front(); }
    // A new node; its text (copied) when `text` is given.
    AST* Add(const std::string* text);

private:
    struct Nodes {
        std::deque<AST> nodes;
        std::deque<std::string> texts;
    };
    std::unique_ptr<Nodes> nodes_ = std::make_unique<Nodes>();
};

// One message or one entry, in the order the parser gave them.
struct ParserEvent {
    bool is_tree = false;
    int message_class = 0, line = 0;  // a message (btparse's bt_errclass)
    std::string text;
    ParsedTree tree;  // an entry
};

struct ParserRun {
    std::vector<ParserEvent> events;
    // The parser read the whole text; else it gave up on a fatal error
    // (its own message is among the events) or its process ended.
    bool finished = false;
    bool gave_up = false;
    // How the process ended when it neither finished nor gave up, with
    // the last line it wrote to its standard error: "was stopped by signal
    // 6 (Aborted) (\"...Assertion ... failed.\")", "ended with exit code 1".
    std::string ended;
};

// Parses `text` (the file at `name`, for btparse's messages) with every
// value part kept as written and macro definitions kept out of the
// library's table.
ParserRun ParseInChild(const std::string& text, const std::string& name);
