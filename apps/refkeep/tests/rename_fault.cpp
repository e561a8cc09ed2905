/*
 * Forks a child, puts a system call filter on it and runs the work there. An installed filter
 * cannot be taken off again, so it must never be applied in the calling process. The caller gets
 * the raw wait status and has to tell an exit code from death by a signal.
 */
#include "apps/refkeep/tests/rename_fault.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no system call filter for this architecture"
#endif

// rename, renameat and renameat2 answer `action`; every other call runs.
bool filter_renames(unsigned action)
{
    // Call numbers differ between architectures, so the architecture is checked first, and a call
    // from another one is allowed without looking at its number.
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    const std::vector<unsigned> calls = {
#ifdef __NR_rename
        __NR_rename,
#endif
        __NR_renameat, __NR_renameat2};
    // A match jumps over the remaining comparisons and the allow statement to the action at the
    // end. With three calls the first match skips 3 statements: two comparisons and the allow.
    for (size_t i = 0; i < calls.size(); ++i)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i],
                                   static_cast<unsigned char>(calls.size() - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process,
    // so the order matters.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

}  // namespace

int RunWithRenameFault(RenameFault fault, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        const unsigned action =
            fault == RenameFault::kKills ? SECCOMP_RET_KILL_PROCESS : SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA);
        // Code 125 means the filter could not be installed, so `work` should not return it. _exit
        // avoids running the parent's exit handlers and flushing its copied buffers a second time.
        if (!filter_renames(action)) _exit(125);
        _exit(work());
    }
    // Stays -1 when fork fails.
    int status = -1;
    if (child > 0) waitpid(child, &status, 0);
    return status;
}
