// What the [Setup] section of the settings allows the setup program.
#pragma once

#include <chrono>

namespace pellix::setup {

struct InstallSettings {
    // InstallUnchecked=yes: a package without a readable checksum list,
    // and files its list leaves out, are installed all the same. Off
    // unless set on purpose: whoever serves the mirror could otherwise
    // send any file by failing the list.
    bool unchecked_allowed = false;
    // TransferTimeLimit and RequestTimeLimit, in seconds (decimals
    // allowed): how long one file, and one whole request, may take. A
    // mirror that drips one byte a second would otherwise hold the setup
    // program, and every request behind it, for good.
    std::chrono::milliseconds transfer_limit = std::chrono::minutes(10);
    std::chrono::milliseconds request_limit = std::chrono::minutes(30);
    // FileSizeLimit, in bytes: how large one fetched file may be. The
    // index gives no sizes, and a body that never ends would otherwise
    // fill the disk before the time limit ends it.
    long long file_size_limit = 256LL << 20;
};

// The settings as the installation's INI files give them.
InstallSettings ReadInstallSettings();

}  // namespace pellix::setup
