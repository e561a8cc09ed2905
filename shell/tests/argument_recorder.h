// A stand-in for a program that the prologs start: a script under the
// program's name, first on PATH while the recorder lives, that writes the
// arguments it was given, one a line, to a file beside it.
#pragma once

#include <string>
#include <vector>

class ArgumentRecorder {
public:
    ArgumentRecorder(const std::string& folder, const std::string& program);
    ~ArgumentRecorder();
    ArgumentRecorder(const ArgumentRecorder&) = delete;
    ArgumentRecorder& operator=(const ArgumentRecorder&) = delete;

    // The arguments of the next start, once it has written them all (two
    // minutes at most; none when there was no start); the record is then
    // gone, for the start after it.
    std::vector<std::string> NextArguments();

private:
    std::string record_;
    std::string path_before_;
};
