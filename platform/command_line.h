// Splitting a command line into arguments by the Windows rules, so that the
// command lines that prologs, INI files and users write keep their meaning
// when they are started without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellix::platform {

// The rules of the Microsoft C runtime: arguments are separated by spaces
// and tabs; a double quote toggles quoting (inside quotes spaces belong to
// the argument, and "" inside quotes gives one literal quote); 2n
// backslashes before a quote give n backslashes and the quote acts, 2n+1
// give n backslashes and a literal quote; backslashes not before a quote are
// literal. "" gives an empty argument.
std::vector<std::string> split_command_line(std::string_view line);

// One argument as the programs join their arguments into the line their
// scripts read, so that split_command_line gives it back whole: as it is
// when it holds no blank, tab or double quote and is not empty, else
// between double quotes, each double quote inside preceded by a backslash
// and the backslashes before a double quote doubled.
std::string quote_argument(std::string_view arg);

}  // namespace pellix::platform
