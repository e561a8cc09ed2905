#include "apps/refkeep/parser_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// What the child writes, record by record, in the machine's own byte
// order (both ends are this program):
//   'M' class line length bytes   a parser message
//   'T' node...                   an entry's tree, see write_nodes
//   'G'                           the parser gave up (a fatal error)
//   'E'                           the parser reached the end of the text
constexpr char kMessage = 'M', kTree = 'T', kGaveUp = 'G', kEnd = 'E';

// Far more than any file takes; a child still parsing after this long is
// caught in a loop.
constexpr unsigned kParseSeconds = 60;
// btparse's trees are a few levels deep (entry, field, value part).
constexpr int kTreeDepthLimit = 16;

// The child's end of the pipe; -1 in the program itself.
int child_output = -1;

void put_bytes(const void* bytes, size_t count)
{
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = write(child_output, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(3);  // the program stopped listening
        at += n;
        count -= static_cast<size_t>(n);
    }
}

void put_int(int32_t value) { put_bytes(&value, sizeof value); }

void put_text(const char* text, size_t length)
{
    put_int(static_cast<int32_t>(length));
    put_bytes(text, length);
}

void put_tag(char tag) { put_bytes(&tag, 1); }

// A node chain: per node its fields, its text when it has one, its
// children (recursively) and whether a sibling follows.
void write_nodes(const AST* node)
{
    for (; node; node = node->right) {
        put_int(node->nodetype);
        put_int(node->metatype);
        put_int(node->line);
        put_int(node->offset);
        put_tag(node->text ? 1 : 0);
        if (node->text) put_text(node->text, std::strlen(node->text));
        put_tag(node->down ? 1 : 0);
        if (node->down) write_nodes(node->down);
        put_tag(node->right ? 1 : 0);
    }
}

[[noreturn]] void run_child(const std::string& text, const std::string& name)
{
    signal(SIGALRM, SIG_DFL);
    alarm(kParseSeconds);
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!in) _exit(4);
    for (bt_metatype m : {BTE_MACRODEF, BTE_REGULAR, BTE_COMMENT, BTE_PREAMBLE}) bt_set_stringopts(m, 0);
    std::string writable_name = name;
    boolean status = 0;
    while (AST* tree = bt_parse_entry(in, writable_name.data(), BTO_NOSTORE, &status)) {
        put_tag(kTree);
        write_nodes(tree);
        bt_free_ast(tree);
    }
    put_tag(kEnd);
    _exit(0);
}

// Reads what the child sent, bounds checked: a child that broke down may
// have sent anything.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool Tag(char& tag) { return Get(&tag, 1); }
    bool Int(int32_t& value) { return Get(&value, sizeof value); }
    bool Text(std::string& text)
    {
        int32_t length;
        if (!Int(length) || length < 0 || static_cast<size_t>(length) > bytes_.size() - at_) return false;
        text.assign(bytes_, at_, static_cast<size_t>(length));
        at_ += static_cast<size_t>(length);
        return true;
    }

private:
    bool Get(void* out, size_t count)
    {
        if (count > bytes_.size() - at_) return false;
        std::memcpy(out, bytes_.data() + at_, count);
        at_ += count;
        return true;
    }
    const std::string& bytes_;
    size_t at_ = 0;
};

// A node chain into `tree`; its first node, or NULL (false) when the
// bytes end or break off.
bool read_nodes(Reader& in, ParsedTree& tree, int depth, AST*& first)
{
    if (depth > kTreeDepthLimit) return false;
    first = nullptr;
    AST* last = nullptr;
    for (;;) {
        int32_t nodetype, metatype, line, offset;
        char has_text, has_down, has_right;
        std::string text;
        if (!in.Int(nodetype) || !in.Int(metatype) || !in.Int(line) || !in.Int(offset) || !in.Tag(has_text) ||
            (has_text && !in.Text(text)))
            return false;
        AST* node = tree.Add(has_text ? &text : nullptr);
        node->nodetype = static_cast<bt_nodetype>(nodetype);
        node->metatype = static_cast<bt_metatype>(metatype);
        node->line = line;
        node->offset = offset;
        (last ? last->right : first) = node;
        last = node;
        if (!in.Tag(has_down) || (has_down && !read_nodes(in, tree, depth + 1, node->down)) || !in.Tag(has_right))
            return false;
        if (!has_right) return true;
    }
}

void decode(const std::string& bytes, ParserRun& run)
{
    Reader in(bytes);
    char tag;
    while (in.Tag(tag)) {
        ParserEvent event;
        if (tag == kMessage) {
            int32_t message_class, line;
            if (!in.Int(message_class) || !in.Int(line) || !in.Text(event.text)) return;
            event.message_class = message_class;
            event.line = line;
        } else if (tag == kTree) {
            event.is_tree = true;
            AST* root;
            if (!read_nodes(in, event.tree, 0, root)) return;
        } else {
            run.finished = tag == kEnd;
            run.gave_up = tag == kGaveUp;
            return;
        }
        run.events.push_back(std::move(event));
    }
}

// The last line the child wrote to its standard error (where the
// library's asserts and its stack overflow say what stopped it), at most
// 200 bytes; "" when none.
std::string last_words(int fd)
{
    char text[4096];
    const off_t size = lseek(fd, 0, SEEK_END);
    const off_t from = size > static_cast<off_t>(sizeof text) ? size - static_cast<off_t>(sizeof text) : 0;
    const ssize_t got = pread(fd, text, sizeof text, from);
    if (got <= 0) return "";
    std::string words(text, static_cast<size_t>(got));
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
    words = words.substr(words.find_last_of('\n') == std::string::npos ? 0 : words.find_last_of('\n') + 1);
    return words.substr(0, 200);
}

// How a child that did not say it ended, ended.
std::string how_it_ended(int status, const std::string& words)
{
    std::string how = "ended";
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        if (number == SIGALRM) return "did not end within " + std::to_string(kParseSeconds) + " seconds";
        how = "was stopped by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
    } else if (WIFEXITED(status)) {
        how = "ended with exit code " + std::to_string(WEXITSTATUS(status));
    }
    return words.empty() ? how : how + " (\"" + words + "\")";
}

}  // namespace

AST* ParsedTree::Add(const std::string* text)
{
    AST& node = nodes_->nodes.emplace_back();
    std::memset(&node, 0, sizeof node);
    if (text) node.text = nodes_->texts.emplace_back(*text).data();
    return &node;
}

// Every message of btparse passes through this function of the library,
// which formats it, prints it and then, for usage and internal errors,
// ends the process. Defining it here sends the message to the program
// instead, and a fatal error ends the child quietly. Syntax messages
// arrive already formatted, with the offending input inside: the library
// would use that text as a format, so a '%' in a broken file could crash
// it; here it is taken as it stands.
extern "C" void report_error(bt_errclass errclass, char* /*filename*/, int line, char* /*item_desc*/,
                             int /*item*/, char* format, va_list arguments)
{
    if (child_output < 0) return;
    char message[1024];
    if (errclass == BTERR_SYNTAX || !format) {
        std::snprintf(message, sizeof message, "%s", format ? format : "");
    } else {
        std::vsnprintf(message, sizeof message, format, arguments);
    }
    put_tag(kMessage);
    put_int(errclass);
    put_int(line);
    put_text(message, std::strlen(message));
    if (errclass >= BTERR_USAGEERR) {
        put_tag(kGaveUp);
        _exit(0);
    }
}

ParserRun ParseInChild(const std::string& text, const std::string& name)
{
    ParserRun run;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        run.ended = std::string("could not be started (") + std::strerror(errno) + ")";
        return run;
    }
    // The child's standard error, kept apart from the program's.
    const int error_output = memfd_create("btparse-errors", MFD_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (error_output >= 0) dup2(error_output, STDERR_FILENO);
        child_output = pipe_fds[1];
        run_child(text, name);
    }
    close(pipe_fds[1]);
    if (child < 0) {
        close(pipe_fds[0]);
        if (error_output >= 0) close(error_output);
        run.ended = std::string("could not be started (") + std::strerror(errno) + ")";
        return run;
    }
    // A tree takes a few times the bytes of its text; a child that sends
    // far more has gone wrong and is stopped.
    const size_t limit = 64 * text.size() + (1u << 20);
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = read(pipe_fds[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(block, static_cast<size_t>(n));
        if (bytes.size() > limit) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    decode(bytes, run);
    if (!run.finished && !run.gave_up) run.ended = how_it_ended(status, error_output >= 0 ? last_words(error_output) : "");
    if (error_output >= 0) close(error_output);
    return run;
}
