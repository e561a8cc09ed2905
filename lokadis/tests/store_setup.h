// Test fixtures for the configuration: INI files written for one test, and
// the store set up anew over them.
#pragma once

#include <string>

namespace lokadis::testing {

// The folder that belongs to this test alone.
std::string test_root();

void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// The user's INI path (under $XDG_CONFIG_HOME).
std::string user_ini_path();

// Writes common_ini as the installation's TEXMF.INI (in its own folder
// under the test root, which is returned) and user_ini as the user's INI
// when not empty, points the library at them and sets the store up anew.
std::string set_up_store(const std::string& common_ini, const std::string& user_ini = "");

// Sets the store up anew over the files as they are now.
void set_up_store_again();

// The newest message text, or "" when none.
std::string newest_message();
// Whether any of the n newest messages holds text.
bool recent_message_holds(const std::string& text, int n = 64);

}  // namespace lokadis::testing
