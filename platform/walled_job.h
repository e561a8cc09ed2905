// A job that must not reach the folder its results go to (a tool's run of
// a stranger's document behind the Landlock wall, which cannot grant one
// file of a folder) runs in a child process. This process, which made the
// job's staging folders and stays outside the wall, puts the results in
// their place when the child asks, so that the child never needs the right
// to write beside them. The child gets a temporary folder of its own
// (TMPDIR), which goes when the job ends, and dies with this process.
//
// A POSIX stand-in for running a job as a restricted child process: fork,
// a socket pair for the requests, PR_SET_PDEATHSIG.
#pragma once

#include <functional>
#include <string>

namespace pellix::platform {

// What forked_job returns in the child, which goes on with the job.
constexpr int kInJob = -1;
// What it returns when no child could be started (errno says why).
constexpr int kJobNotStarted = -2;

// Forks. In the child: kInJob, with TMPDIR set to the job's own folder.
// In this process: serves the child's requests (publish(out), see
// publish_from_job) until the child ends, removes its temporary folder,
// and returns the child's exit code, or 128 + the number of the signal
// that ended it. Buffered output is flushed first, so that nothing is
// written twice. Call it before the process starts any thread.
int fork_job(const std::function<bool(const std::string& out)>& publish);

// In the job's child: asks the process that started it to publish out,
// and waits for the answer: false with errno set when that failed (EPIPE
// when the process is gone). Outside a job, false with ENOTSUP.
bool publish_from_job(const std::string& out);

// True in a job's child.
bool in_job();

// Ends the job's child once its results are published: the C streams are
// flushed and the process ends at once, without its exit handlers and
// destructors, which would only give back, piece by piece, memory the
// kernel takes back whole (the job's own temporary folder goes with the
// job). Outside a job it exits normally.
[[noreturn]] void end_job(int code);

}  // namespace pellix::platform
