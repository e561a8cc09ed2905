/*
 * Runs a command in a private mount namespace where a 4 MB tmpfs covers the folder, and brings
 * back its exit code, its output and the files it left. The script copies the seed in, fills the
 * rest with a filler file and shortens that by the room wanted before the command starts.
 * Afterwards it removes the filler, copies the folder out and prints the exit code behind a mark,
 * which the C++ side parses. A test case can also send itself through this, finding the folder by
 * an environment variable.
 */
#include "tests/program_kit/full_disk.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pellix::testing {
namespace {

namespace fs = std::filesystem;

// $1 the folder, $2 the seed folder, $3 the room to leave, $4 where the
// folder's entries are copied after the run; the program follows.
constexpr char kScript[] =
    "set -u\n"
    "folder=$1 seed=$2 room=$3 out=$4\n"
    "shift 4\n"
    "mount -t tmpfs -o size=4m pellix-full \"$folder\" || exit 71\n"
    "cp -a \"$seed\"/. \"$folder\"/ || exit 72\n"
    "cat /dev/zero > \"$folder/.filler\" 2>/dev/null\n"
    "truncate -s -\"$room\" \"$folder/.filler\" || exit 73\n"
    "\"$@\"\n"
    "code=$?\n"
    "rm -f \"$folder/.filler\"\n"
    "cp -a \"$folder\"/. \"$out\"/ || exit 74\n"
    "echo \"@@exit $code\"\n";

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// `folder` and its ".seed" and ".after" neighbours are emptied first, so nothing worth keeping may
// be in them. The seed must fit in the tmpfs, or the script leaves with 72.
std::optional<FullDiskRun> Run_On_A_Full_Disk(const std::string& folder, const std::map<std::string, std::string>& seed,
                                              std::size_t room_bytes, const std::vector<std::string>& argv,
                                              const pellix::platform::ProcessOptions& options, std::string* why) {
    // Asks for the same namespaces as the real run, so a refusal shows before any folder is
    // touched.
    const auto probe = pellix::platform::run_command({"unshare", "-Urm", "true"}, std::chrono::minutes(1));
    if (probe.exit_code != 0) {
        *why = "no mount namespace for a small file system: " + probe.output;
        return std::nullopt;
    }
    // Both lie beside the folder and not in it: the mount hides what is under it, and the copy
    // made after the run has to outlive the mount.
    const fs::path seed_folder = folder + ".seed", out_folder = folder + ".after";
    for (const fs::path& made : {fs::path(folder), seed_folder, out_folder}) {
        fs::remove_all(made);
        fs::create_directories(made);
    }
    // The names are plain file names, as no subfolder is made for them.
    for (const auto& [name, bytes] : seed) std::ofstream(seed_folder / name, std::ios::binary) << bytes;

    // "full-disk" becomes the script's $0, so the folder is $1 and the copy's place $4; after
    // `shift 4` only argv is left for "$@".
    std::vector<std::string> command{"unshare",          "-Urm", "sh", "-c", kScript, "full-disk", folder,
                                     seed_folder.string(), std::to_string(room_bytes), out_folder.string()};
    command.insert(command.end(), argv.begin(), argv.end());
    pellix::platform::ProcessOptions captured = options;
    // The exit code comes back in the output, so it is captured whatever the caller's options say.
    captured.capture_output = true;
    const auto ran = pellix::platform::run_command(command, std::chrono::minutes(5), captured);
    FullDiskRun result;
    // The last mark is the script's own, even if the program printed the same text. For
    // "ok\n@@exit 3\n" the mark is at 3, the number starts at 3 + 7 = 10, and the output kept is
    // "ok\n".
    const size_t mark = ran.output.rfind("@@exit ");
    // Without a mark the script left early, by one of its exits 71 to 74, or was cut short.
    if (mark == std::string::npos) {
        *why = "the run on a full disk did not end (exit " + std::to_string(ran.exit_code) + "): " + ran.output;
        return std::nullopt;
    }
    result.exit_code = std::stoi(ran.output.substr(mark + 7));
    result.output = ran.output.substr(0, mark);
    for (const auto& entry : fs::directory_iterator(out_folder))
        result.after[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : bytes_of(entry.path());
    return result;
}

std::optional<FullDiskRun> Run_Test_Case_On_A_Full_Disk(const std::string& test_case, const std::string& folder,
                                                        const std::map<std::string, std::string>& seed,
                                                        std::size_t room_bytes,
                                                        pellix::platform::ProcessOptions options, std::string* why) {
    options.extra_env.push_back("PELLIX_FULL_DISK_FOLDER=" + folder);
    // The link is resolved here, since in the child /proc/self/exe would name the child's own
    // program.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    return Run_On_A_Full_Disk(folder, seed, room_bytes, {self, "--gtest_filter=" + test_case}, options, why);
}

const char* Full_Disk_Folder() { return std::getenv("PELLIX_FULL_DISK_FOLDER"); }

}  // namespace pellix::testing
