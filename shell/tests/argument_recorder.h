// A stand-in for a program of the suite that the prologs start: a script
// under the program's name in the folder where the test's installation
// finds the suite's programs first (not on PATH: the prologs must start
// the suite's programs from the installation, whatever PATH holds), that
// writes the arguments it was given, one a line, to a file in `folder`.
#pragma once

#include <string>
#include <vector>

class ArgumentRecorder {
public:
    ArgumentRecorder(const std::string& folder, const std::string& program);
    ArgumentRecorder(const ArgumentRecorder&) = delete;
    ArgumentRecorder& operator=(const ArgumentRecorder&) = delete;

    // The arguments of the next start, once it has written them all (two
    // minutes at most; none when there was no start); the record is then
    // gone, for the start after it.
    std::vector<std::string> NextArguments();

private:
    std::string record_;
};
