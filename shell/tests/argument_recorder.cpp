/*
 * Writes a shell script that records the arguments it is started with, then waits for that record,
 * reads it and removes it, so one recorder can follow several starts in turn.
 */
#include "shell/tests/argument_recorder.h"

#include "tests/program_kit/user_ini.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

ArgumentRecorder::ArgumentRecorder(const std::string& folder, const std::string& program)
    : record_(folder + "/" + program + ".args") {
    const std::string script = pellix::testing::Stand_In_Programs_Folder() + "/" + program;
    // All at once: the record appears only when it is whole.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record_ << ".part' && mv '" << record_
                          << ".part' '" << record_ << "'\n";
    // The script needs the execute permission to be started by its name.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::remove(record_);
}

std::vector<std::string> ArgumentRecorder::NextArguments() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(record_) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> arguments;
    // After a timeout there is no file to open, so the loop reads nothing and the result is empty.
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    in.close();
    std::filesystem::remove(record_);
    return arguments;
}
