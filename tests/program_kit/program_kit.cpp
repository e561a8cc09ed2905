#include "tests/program_kit/program_kit.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "lokadis/lokadis.h"

namespace pellix::testing {

using namespace std::chrono_literals;
using platform::Process;

bool Wait_Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool Display_Refused(const std::string& output) {
    return output.find("Unable to initialize GTK") != std::string::npos ||
           output.find("cannot open display") != std::string::npos;
}

// How often a program whose display was refused is started again.
constexpr int kStarts = 10;

// The shared store lives while programs use it. The test attaches before
// its programs start, so what they post outlives them for the test to read.
static void Use_The_Store() { LKDMsgInfo(); }

std::optional<Ended> Run_Program_To_End(const std::vector<std::string>& argv,
                                        const platform::ProcessOptions& options,
                                        std::chrono::milliseconds limit) {
    Use_The_Store();
    for (int attempt = 0; attempt < kStarts; ++attempt) {
        std::optional<Process> p = Process::start(argv, options);
        if (!p) return std::nullopt;
        std::optional<int> code = p->wait_for(limit);
        if (!code) return std::nullopt;
        std::string output = p->read_all_output();
        if (!Display_Refused(output)) return Ended{*code, output};
    }
    return std::nullopt;
}

std::optional<Process> Start_Program_Until(const std::vector<std::string>& argv,
                                           const platform::ProcessOptions& options,
                                           const std::function<bool()>& ready, std::string* why,
                                           std::chrono::milliseconds limit) {
    return Start_Program_Until(argv, options, std::function<bool(pid_t)>([&](pid_t) { return ready(); }), why,
                               limit);
}

std::optional<Process> Start_Program_Until(const std::vector<std::string>& argv,
                                           const platform::ProcessOptions& options,
                                           const std::function<bool(pid_t)>& ready, std::string* why,
                                           std::chrono::milliseconds limit) {
    Use_The_Store();
    for (int attempt = 0; attempt < kStarts; ++attempt) {
        std::optional<Process> p = Process::start(argv, options, why);
        if (!p) return std::nullopt;
        // ready() is asked once a round and its answer kept: a second asking
        // may see less than the first (a search through the X server's
        // windows fails when one of them goes meanwhile, as a splash does).
        bool is_ready = false;
        Wait_Until([&] { return (is_ready = ready(p->pid())) || !p->running(); }, limit);
        if (is_ready && p->running()) return p;
        const bool ended = !p->running();
        p->kill();
        const int code = p->wait();
        const std::string output = p->read_all_output();
        if (Display_Refused(output)) continue;
        *why = ended ? "ended with code " + std::to_string(code) + (is_ready ? " once ready" : " before it was ready")
                     : "not ready within " + std::to_string(limit.count()) + " ms";
        *why += output.empty() ? " (no output" + std::string(options.capture_output ? ")" : " captured)")
                               : ", saying:\n" + output;
        return std::nullopt;
    }
    *why = "the display was refused at each of " + std::to_string(kStarts) + " starts";
    return std::nullopt;
}

// A window handle carries its process's id above the window number's bits.
bool Registered_By(const std::string& frame, pid_t pid) {
    return pid > 0 && FindFrame(frame.c_str()) >> 10 == static_cast<LKDWindow>(pid);
}

namespace {

std::string first_line(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

std::string Thread_Waits(pid_t pid) {
    std::string report;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // The state follows the name, which is in parentheses and may hold
        // blanks itself.
        const std::string stat = first_line(task.path() / "stat");
        const size_t name_end = stat.rfind(')');
        const std::string state = name_end != std::string::npos && name_end + 2 < stat.size()
                                      ? stat.substr(name_end + 2, 1)
                                      : "?";
        report += task.path().filename().string() + " " + first_line(task.path() / "comm") + " " + state + " " +
                  first_line(task.path() / "wchan") + "\n";
    }
    return report.empty() ? "no threads to read: " + error.message() + "\n" : report;
}

}  // namespace pellix::testing
