// What the [Setup] section of the settings allows the setup program.
#pragma once

namespace pellix::setup {

struct InstallSettings {
    // InstallUnchecked=yes: a package without a readable checksum list,
    // and files its list leaves out, are installed all the same. Off
    // unless set on purpose: whoever serves the mirror could otherwise
    // send any file by failing the list.
    bool unchecked_allowed = false;
};

// The settings as the installation's INI files give them.
InstallSettings ReadInstallSettings();

}  // namespace pellix::setup
