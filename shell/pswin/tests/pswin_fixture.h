// An interpreter with the kernel and the "PSWin" family, started once per
// test program; each test gets a clean stack, the messages it caused, a
// folder of its own and a PATH that finds the fake programs it writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PSWinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs PostScript text; the error id (0 when none).
    int32_t Run(const std::string& text);
    // The operand stack, bottom first: integers as numbers, strings in
    // parentheses, separated by blanks.
    std::string Stack() const;
    bool Posted(const std::string& text) const;

    // Writes an executable shell script into the test's bin folder, which
    // PATH searches first; returns its path.
    std::string WriteProgram(const std::string& name, const std::string& body);
    // The lines of a file a fake program writes, waiting until it has
    // written `lines` of them (programs started detached write later).
    std::vector<std::string> WaitForLines(const std::string& path, size_t lines);

    std::string folder_;  // the test's own folder
    std::string bin_;     // the folder of fake programs

private:
    std::string old_path_;
};
