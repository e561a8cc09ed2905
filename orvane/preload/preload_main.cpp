// liborvane_preload.so: loaded into TeX Live's engine (LD_PRELOAD) by
// liborvane.so, it makes one engine run resumable at page boundaries
// without changing the engine. It interposes only the C library's fopen
// and fflush and kpathsea's kpse_find_file:
//   - at the start of the document (the format loaded), before a file the
//     job itself wrote is read, at the line the program asks a state for
//     and after shipped-out pages it forks a snapshot: a copy of the
//     process that waits on a socket of its own, costing only the memory
//     that later changes;
//   - it counts the lines TeX has read of every document file, so that the
//     program can resume the newest snapshot that has not yet read an
//     edited line, and that snapshot then reads the new text;
//   - it keeps every output in memory and sends it to the program, so a
//     resumed snapshot continues its own version of the log, the terminal,
//     the aux files and the DVI;
//   - when the program's page goal is reached it pauses, and the DVI bytes
//     TeX holds back are read from TeX's buffer, found through TeX's writes
//     of the DVI or, before the first, by the preamble at its start; when
//     neither finds it, a throwaway fork ends the run at its next input so
//     that TeX writes them out.
// A pause is seen from the terminal: TeX prints "[count" before and "]"
// after each page it ships out, and flushes the terminal after each.
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <fcntl.h>
#include <malloc.h>

#include <sys/mman.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvane/preload/preload_runner.h"

using orvane::Wire;
using orvane::WireMessage;
using orvane::WireReader;
using orvane::WireWriter;

namespace orvane_preload {

FILE* Open_Terminal(bool buffered);

namespace {

// How long the flusher may take to end the run and write the DVI out.
constexpr int FLUSH_WAIT_MS = 5000;
// Page messages no answer waits on go this many at once. Each message
// woke the program's thread, a switch and a wake-up call for each page on
// a busy machine; sent together, the program wakes once and takes them
// all (its CPU for a reopened 150-page document went from some 33 ms to
// 25).
constexpr size_t PAGES_HELD = 8;
// Pages held back go on their own once TeX has shipped none for this
// long: a document that computes or hangs after some pages still shows
// them, and their terminal text, when the user interrupts it.
constexpr long HELD_PAGES_WAIT_US = 50000;

// SIGALRM blocked while it lives: the held pages change only so, and no
// message of the timer's goes out inside another message.
class AlarmBlocked {
public:
    AlarmBlocked()
    {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        sigprocmask(SIG_BLOCK, &alarm, &before_);
    }
    ~AlarmBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

// A one-shot timer of this process (a fork's child has none of it).
void set_held_pages_timer(long microseconds)
{
    itimerval timer{};
    timer.it_value.tv_usec = microseconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// Sends the held pages not sent yet; SIGALRM blocked, or in its handler.
// Nothing is freed: the handler may have interrupted malloc.
bool send_unsent_pages()
{
    Runner& runner = The_Runner();
    for (; runner.pages_sent < runner.pages_unsent.size(); ++runner.pages_sent)
        if (!orvane::Wire_Send(runner.channel, Wire::Page, runner.pages_unsent[runner.pages_sent]))
            return false;
    return true;
}

void held_pages_due(int)
{
    const int saved = errno;
    if (!send_unsent_pages())
        Leave(0);
    errno = saved;
}

void receive_or_leave(Wire expected, WireMessage* message)
{
    Runner& runner = The_Runner();
    if (!orvane::Wire_Receive(runner.channel, message) || message->type != expected)
        Leave(0);
}

// The engine's own handling of its children comes back in a runner, forked
// from `origin` and a child of `parent`.
void become_runner(pid_t parent, pid_t origin)
{
    Runner& runner = The_Runner();
    runner.origin = origin;
    sigaction(SIGCHLD, &runner.sigchld, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        Leave(1);
}

// A snapshot's children (its resumed runners) are reaped by the kernel.
void become_snapshot()
{
    // A runner restored in place reads the snapshot's memory; where the
    // system lets only ancestors do that, the job's first process and all
    // under it may.
    prctl(PR_SET_PTRACER, The_Runner().leader, 0, 0, 0);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ignore.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &ignore, nullptr);
}

// Goes on as the runner the program talks to on `channel`.
void run_on(int channel)
{
    The_Runner().channel = channel;
    Send_Hello_And_Continue();
    // Lines not yet read may have changed.
    for (auto& entry : The_Runner().texts)
        Refresh_Text(entry.second.get());
}

bool has_message(int socket)
{
    pollfd p{socket, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Makes the resident pages of the process's private writable memory its
// own, writing each back unchanged: a fork shares them, and the first
// write to each then costs a copy-on-write fault. Stops as soon as a
// message comes on `socket`: the runner is wanted now.
void own_written_memory(int socket)
{
    FILE* maps = Real_Fopen("/proc/self/maps", "r");
    if (!maps)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident;
    char line[512];
    while (fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = "";
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3 || std::strcmp(perms, "rw-p") != 0)
            continue;
        resident.assign((end - start) / static_cast<unsigned long>(page), 0);
        if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0)
            continue;
        for (size_t i = 0; i < resident.size(); ++i) {
            if (i % 64 == 0 && has_message(socket))
                break;
            if (resident[i] & 1) {
                auto* byte = reinterpret_cast<volatile unsigned char*>(start + i * static_cast<unsigned long>(page));
                *byte = *byte;
            }
        }
        if (has_message(socket))
            break;
    }
    fclose(maps);
}

// A runner forked ahead of the next resume of a snapshot, which makes its
// memory its own while the program waits: typing resumes the same
// snapshot key after key, and the faults a fresh fork costs would fall
// between the edit and its page.
struct Spare {
    pid_t pid = -1;
    int socket = -1;   // the snapshot's end; the resume comes through it
};

void release(Spare* spare)
{
    if (spare->pid > 0) {
        close(spare->socket);   // the spare's receive fails: it leaves
        kill(spare->pid, SIGKILL);
    }
    *spare = Spare{};
}

// In the spare, returns true once it is resumed as the runner.
bool fork_spare(int commands, Spare* spare)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    pid_t me = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        become_runner(me, me);
        close(commands);
        close(sockets[0]);
        own_written_memory(sockets[1]);
        Forget_Copied_Pages();
        WireMessage message;
        if (!orvane::Wire_Receive(sockets[1], &message) || message.type != Wire::Resume || message.fd < 0)
            Leave(0);
        close(sockets[1]);
        run_on(message.fd);
        return true;
    }
    close(sockets[1]);
    if (pid < 0)
        close(sockets[0]);
    else
        *spare = Spare{pid, sockets[0]};
    return false;
}

// Waits as a snapshot; returns only in a runner resumed from it.
void wait_as_snapshot(int commands)
{
    Spare spare;
    for (;;) {
        WireMessage message;
        if (!orvane::Wire_Receive(commands, &message))
            Leave(0);
        if (message.type == Wire::Release)
            release(&spare);
        if (message.type != Wire::Resume || message.fd < 0) {
            if (message.fd >= 0)
                close(message.fd);
            continue;
        }
        bool handed = spare.pid > 0 && orvane::Wire_Send(spare.socket, Wire::Resume, "", message.fd);
        if (handed) {
            close(spare.socket);
            spare = Spare{};
        } else {
            release(&spare);
            // The pages this snapshot wrote were noted when it was taken.
            pid_t me = getpid();
            pid_t pid = fork();
            if (pid == 0) {
                become_runner(me, me);
                Own_Written_Pages();
                close(commands);
                run_on(message.fd);
                return;
            }
        }
        close(message.fd);
        // Only an edit's resume keeps a spare: typing resumes the same
        // snapshot again, while a rerun of the document rarely does, and
        // the spare's copying would slow the run down.
        bool spare_wanted = WireReader(message.body).i32() != 0;
        if (spare_wanted && fork_spare(commands, &spare))
            return;
    }
}

// A fork whose child is a sibling of this process (CLONE_PARENT): the
// child goes on as the runner, this process stays as the snapshot. The
// runner is then always the youngest process: on a machine that flushes
// the TLB of every CPU a process ever ran on (as the virtual machines
// here do, through the hypervisor), each copy-on-write fault of a
// process that has moved between CPUs for long costs several times that
// of a fresh one, and TeX writes hundreds of pages after each snapshot.
// As a sibling, the runner keeps the parent (and the parent-death
// signal) its predecessor had, so a long chain of snapshots never makes
// the runner depend on one of them. The engine is single-threaded; glibc's
// fork handlers have nothing to do in it.
pid_t fork_sibling()
{
    return static_cast<pid_t>(syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// Keeps the next fork's child on the CPU this process runs on, until each
// side lets it go (let_cpu_go): once the snapshot waits, the runner goes on
// there at once, where TeX's memory is still in the CPU's caches, instead
// of waiting in the queue of the CPU the kernel's balancing picks for a new
// process, which on a busy machine is rarely idle. Under a load of 12 to
// 18 on eight cores that took each snapshot's runner 1 to 1.5 ms less to
// start, and a reopened 150-page document about a tenth less time.
struct CpuHold {
    cpu_set_t allowed;
    bool held = false;
};

CpuHold hold_this_cpu()
{
    CpuHold hold;
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof hold.allowed, &hold.allowed) != 0)
        return hold;
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(cpu, &here);
    hold.held = sched_setaffinity(0, sizeof here, &here) == 0;
    return hold;
}

void let_cpu_go(const CpuHold& hold)
{
    if (hold.held)
        sched_setaffinity(0, sizeof hold.allowed, &hold.allowed);
}

// Forks the flusher and returns the DVI bytes it wrote after the ones
// already sent: the pages so far, complete.
std::string flush_dvi()
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return "";
    Runner& runner = The_Runner();
    pid_t me = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != me)
            Leave(1);
        close(pipe_fds[0]);
        close(runner.channel);
        runner.channel = -1;
        runner.flushing = true;
        runner.flush_fd = pipe_fds[1];
        return "";
    }
    close(pipe_fds[1]);
    std::string bytes;
    if (pid > 0) {
        for (int waited = 0; waited < FLUSH_WAIT_MS;) {
            pollfd p{pipe_fds[0], POLLIN, 0};
            int ready = poll(&p, 1, 100);
            if (ready == 0) {
                waited += 100;
                continue;
            }
            if (ready < 0 && errno == EINTR)
                continue;
            char chunk[65536];
            ssize_t n = ready > 0 ? read(pipe_fds[0], chunk, sizeof chunk) : -1;
            if (n > 0)
                bytes.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(pipe_fds[0]);
    return bytes;
}

Output* dvi_output()
{
    for (Output& output : The_Runner().outputs)
        if (output.dvi && output.file)
            return &output;
    return nullptr;
}

// Waits at the page goal. The snapshot due for the page, if any, is taken
// only once the program asks for more: the fork costs the process that
// goes on a copy of every page of memory it then writes to, and an edit
// of the page waited for never resumes from a snapshot taken after it.
void pause(bool snapshot_due)
{
    Runner& runner = The_Runner();
    Sync_Outputs();
    if (Output* dvi = dvi_output()) {
        int64_t sent = dvi->length;
        std::string tail;
        if (!(Find_Dvi_Buffer() && Dvi_Ring_Tail(sent, &tail)))
            tail = flush_dvi();
        if (runner.flushing)
            return;   // this is the flusher: TeX goes on to its end
        WireWriter body;
        body.i64(sent).bytes(tail).i32(runner.pages_done);
        Send_To_Program(Wire::DviPeek, body.body());
    }
    WireMessage message;
    for (;;) {
        WireWriter body;
        body.i32(runner.pages_done);
        Write_Consumed(&body);
        if (!Send_To_Program(Wire::Paused, body.body()))
            Leave(0);
        if (!orvane::Wire_Receive(runner.channel, &message))
            Leave(0);
        if (message.type == Wire::Restore) {
            Restore_Into(WireReader(message.body).i32());
            Leave(0);   // the program sees the channel close and forks a runner instead
        }
        if (message.type != Wire::Hold)
            break;
        // The program keeps the state of the pause while this runner
        // serves elsewhere: a runner that takes it later goes on from here.
        if (Take_Snapshot(orvane::SNAPSHOT_PAGE))
            return;
        snapshot_due = false;
    }
    if (message.type != Wire::Continue)
        Leave(0);
    // A runner resumed from that snapshot has its own goal.
    if (snapshot_due && Take_Snapshot(orvane::SNAPSHOT_PAGE))
        return;
    Apply_Continue(message);
}

// Tells the program of the page; where a snapshot is due or the runner
// pauses, waits for its answer (it may refuse the snapshot), and goes on
// at once everywhere else: the program takes the page's outputs while TeX
// typesets the next ones, in the order they were sent.
void page_shipped()
{
    Runner& runner = The_Runner();
    ++runner.pages_done;
    const orvane::PlaceStep place = orvane::Page_Place_Step(runner.policy, runner.place_read, runner.consumed);
    runner.place_read = orvane::Place_Lines_Read(runner.policy, runner.consumed);
    const bool due =
        orvane::Page_Snapshot_Due(runner.policy, runner.newest_snapshot, runner.pages_done, runner.consumed) ||
        place.snapshot;
    const bool answer_wanted = orvane::Page_Answer_Wanted(runner.policy, runner.pages_done, due) || place.reached;
    WireWriter page;
    page.i32(runner.pages_done);
    Write_Consumed(&page);
    page.i32(answer_wanted ? 1 : 0).i32(due ? 1 : 0);
    Write_Outputs(&page);
    if (!answer_wanted) {
        Hold_Page(page.body());
        return;
    }
    if (!Send_To_Program(Wire::Page, page.body()))
        Leave(0);
    WireMessage reply;
    receive_or_leave(Wire::PageReply, &reply);
    int32_t flags = WireReader(reply.body).i32();
    bool snapshot_due = (flags & orvane::PAGE_SNAPSHOT) != 0;
    if (flags & orvane::PAGE_NO_SNAPSHOTS)
        runner.policy.snapshots_refused = true;
    if (flags & orvane::PAGE_PAUSE) {
        pause(snapshot_due);
        return;
    }
    // A runner resumed from the snapshot has its own goal.
    if (snapshot_due)
        Take_Snapshot(orvane::SNAPSHOT_PAGE);
}

// "[" and the page's counts ("[12", "[3.0.-1") at the end of `text`, at
// the start of a line or after a blank.
bool ends_with_page_start(const std::string& text)
{
    size_t open = text.find_last_of('[');
    if (open == std::string::npos || open + 1 == text.size())
        return false;
    if (open > 0 && text[open - 1] != ' ' && text[open - 1] != '\n')
        return false;
    bool digit = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '-')
            return false;
    }
    return digit;
}

void at_exit()
{
    Runner& runner = The_Runner();
    if (runner.flushing) {
        if (Output* dvi = dvi_output())
            if (write(runner.flush_fd, dvi->pending.data(), dvi->pending.size()) < 0) {
            }
        Leave(0);
    }
    if (!runner.active || runner.channel < 0)
        return;
    if (stdout)
        Real_Fflush(stdout);
    Sync_Outputs();
    WireWriter body;
    body.i32(static_cast<int32_t>(runner.read_versions.size()));
    for (const auto& [name, version] : runner.read_versions)
        body.bytes(name).i32(version);
    if (!Send_To_Program(Wire::End, body.body()))
        return;
    // The ended run waits, as a paused one does, to take the state of a
    // snapshot in place for the next edit: the pages TeX wrote are its own,
    // so a keystroke anywhere in the document typeset whole costs no fork
    // and none of the copy-on-write faults a fresh runner pays. The program
    // closing the channel lets the exit go on.
    WireMessage message;
    if (orvane::Wire_Receive(runner.channel, &message) && message.type == Wire::Restore) {
        Restore_Into(WireReader(message.body).i32());
        Leave(0);   // the program sees the channel close and forks a runner instead
    }
}

}  // namespace

void Send_Hello_And_Continue()
{
    if (!Send_To_Program(Wire::Hello, WireWriter().i32(getpid()).body()))
        Leave(0);
    WireMessage message;
    receive_or_leave(Wire::Continue, &message);
    Apply_Continue(message);
}

Runner& The_Runner()
{
    static Runner runner;
    return runner;
}

void Leave(int code) { _exit(code); }

bool Send_To_Program(Wire type, const std::string& body, int fd)
{
    Send_Held_Pages();
    return orvane::Wire_Send(The_Runner().channel, type, body, fd);
}

void Hold_Page(std::string body)
{
    Runner& runner = The_Runner();
    AlarmBlocked blocked;
    if (runner.pages_sent == runner.pages_unsent.size()) {
        // The timer sent every page held before: this one starts it anew
        // (not in the flusher, which has no program to send to).
        runner.pages_unsent.clear();
        runner.pages_sent = 0;
        if (runner.channel >= 0)
            set_held_pages_timer(HELD_PAGES_WAIT_US);
    }
    runner.pages_unsent.push_back(std::move(body));
    if (runner.pages_unsent.size() - runner.pages_sent >= PAGES_HELD)
        Send_Held_Pages();
}

void Send_Held_Pages()
{
    Runner& runner = The_Runner();
    // The timer's handler never changes the list's size: nothing held,
    // nothing to block.
    if (runner.pages_unsent.empty())
        return;
    AlarmBlocked blocked;
    set_held_pages_timer(0);
    if (!send_unsent_pages())
        Leave(0);
    runner.pages_unsent.clear();
    runner.pages_sent = 0;
}

void Write_Consumed(WireWriter* writer)
{
    const auto& consumed = The_Runner().consumed;
    writer->i32(static_cast<int32_t>(consumed.size()));
    for (const auto& [name, lines] : consumed)
        writer->bytes(name).i32(lines);
}

bool Take_Snapshot(orvane::SnapshotKind kind)
{
    Runner& runner = The_Runner();
    // Nothing held back stays in the snapshot's memory, where a runner
    // resumed from it would send it again.
    Send_Held_Pages();
    Sync_Outputs();
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    if (setjmp(Snapshot_Point()) != 0) {
        // This is a paused runner that took the snapshot's state in place.
        Finish_Restore();
        run_on(The_Runner().channel);
        return true;
    }
    // The first snapshot is the job's first process, and every runner its
    // child or a descendant's sibling (never the program's child).
    const bool first = kind == orvane::SNAPSHOT_START || !runner.started;
    pid_t snapshot = getpid();
    pid_t parent = first ? snapshot : getppid();
    Note_Written_Pages();
    // The newest of the line in the snapshot and in the runner alike: a
    // runner resumed from it later starts from there, as the program's
    // list does.
    const orvane::NewestSnapshot before = runner.newest_snapshot;
    runner.newest_snapshot = {kind == orvane::SNAPSHOT_PAGE, runner.pages_done};
    const CpuHold hold = hold_this_cpu();
    pid_t pid = first ? fork() : fork_sibling();
    let_cpu_go(hold);
    if (pid < 0) {
        runner.newest_snapshot = before;
        close(sockets[0]);
        close(sockets[1]);
        return false;
    }
    if (pid > 0) {
        close(sockets[1]);
        close(runner.channel);
        runner.channel = -1;
        if (first)
            // Snapshots whose parent ended come to this one, and the
            // kernel reaps them when they go.
            prctl(PR_SET_CHILD_SUBREAPER, 1);
        else
            // A snapshot waits on its socket and leaves when the program
            // closes it, whichever process made it.
            prctl(PR_SET_PDEATHSIG, 0);
        become_snapshot();
        wait_as_snapshot(sockets[0]);
        return true;
    }
    close(sockets[0]);
    become_runner(parent, snapshot);
    Own_Written_Pages();
    WireWriter body;
    body.i32(kind).i32(runner.pages_done).i32(snapshot);
    Write_Consumed(&body);
    bool sent = Send_To_Program(Wire::Snapshot, body.body(), sockets[1]);
    close(sockets[1]);
    if (!sent)
        Leave(0);
    return false;
}

void Apply_Continue(const WireMessage& message)
{
    Runner& runner = The_Runner();
    WireReader reader(message.body);
    // The program may serve other files between two of its calls.
    runner.not_served.clear();
    runner.policy = orvane::Read_Page_Policy(&reader);
    runner.place_read = orvane::Place_Lines_Read(runner.policy, runner.consumed);
    int32_t count = reader.i32();
    for (int32_t i = 0; i < count && reader.good(); ++i) {
        std::string name = reader.bytes();
        auto text = runner.texts.find(name);
        if (text != runner.texts.end())
            Refresh_Text(text->second.get());
    }
}

void Terminal_Flushed()
{
    Runner& runner = The_Runner();
    std::string text;
    text.swap(runner.since_flush);
    if (runner.page_open && !text.empty() && text.back() == ']') {
        runner.page_open = false;
        page_shipped();
    } else if (ends_with_page_start(text)) {
        runner.page_open = true;
    }
}

}  // namespace orvane_preload

using namespace orvane_preload;

__attribute__((constructor)) static void preload_start()
{
    const char* channel = std::getenv("ORVANE_CHANNEL");
    if (!channel)
        return;
    Runner& runner = The_Runner();
    runner.channel = std::atoi(channel);
    if (const char* folder = std::getenv("ORVANE_DOCUMENT_FOLDER"))
        runner.document_folder = folder;
    unsetenv("ORVANE_DOCUMENT_FOLDER");
    // The engine's helpers (mktextfm and the like) are not engine runs.
    unsetenv("ORVANE_CHANNEL");
    unsetenv("LD_PRELOAD");
    fcntl(runner.channel, F_SETFD, FD_CLOEXEC);
    sigaction(SIGCHLD, nullptr, &runner.sigchld);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    runner.active = true;
    runner.leader = getpid();
    // Every allocation from the heap, none in a mapping of its own: the
    // in-place restore needs the same mappings in the runner and the
    // snapshot (but the heap's end), and a block allocated after a
    // snapshot (a long document's lines, a large output) would otherwise
    // be one, so that no later snapshot could be restored into that runner.
    mallopt(M_MMAP_MAX, 0);
    Restore_Prepare();
    Dvi_Ring_Prepare();
    stdout = Open_Terminal(true);
    stderr = Open_Terminal(false);
    std::atexit(at_exit);
    struct sigaction held_pages{};
    held_pages.sa_handler = held_pages_due;
    held_pages.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &held_pages, nullptr);
    // A ready engine says Hello once the program names its document.
    runner.awaiting_document = std::getenv("ORVANE_READY") != nullptr;
    unsetenv("ORVANE_READY");
    if (runner.awaiting_document)
        stdin = Open_Document_Line();
    else
        Send_Hello_And_Continue();
}
