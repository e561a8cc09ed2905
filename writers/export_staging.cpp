#include "writers/export_staging.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/durable_write.h"
#include "platform/owned_temporary.h"

namespace {

constexpr char kMarker[] = ".export-";

}  // namespace

ExportStaging::ExportStaging(const std::string& out) {
    const size_t slash = out.rfind('/');
    folder_ = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
    name_ = slash == std::string::npos ? out : out.substr(slash + 1);
    // What exports killed in this folder left goes first: their folders
    // carry the exporting process's id.
    for (const std::string& stale : pellix::platform::stale_temporaries(folder_, kMarker)) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_ + "/" + stale, ignored);
    }
    staging_ = pellix::platform::create_owned_temporary_folder(folder_ + "/" + kMarker);
}

ExportStaging::~ExportStaging() {
    if (staging_.empty()) return;
    for (const std::string& file : files()) std::remove((staging_ + "/" + file).c_str());
    rmdir(staging_.c_str());
}

bool ExportStaging::publish() {
    for (const std::string& file : files()) {
        const std::string from = staging_ + "/" + file;
        if (file == name_ + "_Pages") continue;
        if (!pellix::platform::durable_replace(from, folder_ + "/" + file)) return false;
    }
    return true;
}

std::vector<std::string> ExportStaging::files() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(staging_.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}
