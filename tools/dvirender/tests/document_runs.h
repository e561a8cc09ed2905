// The tools run on documents latex makes, as the confinement tests of
// document content do: each in the test's home folder, with maklet on
// PATH for fonts made on demand and a TEXMFVAR of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace document_runs {

std::string home();

struct Result {
    int exit_code = -1;
    std::string output;  // standard output and error
};

// argv in the home folder with extra "NAME=value" environment entries;
// stopped after `timeout` (exit code -1 then).
Result run(const std::vector<std::string>& argv, std::vector<std::string> env = {},
           std::chrono::milliseconds timeout = std::chrono::minutes(5));

// name.tex in the home folder, an article with graphicx around body, made
// by latex (with `options` before the file); the DVI file's path.
std::string latex(const std::string& name, const std::string& body, const std::string& options = "");

// The share of a PNG's pixels darker than 250; -1 when it cannot be read.
double ink_of_png(const std::string& png);

// Cases that need latex (skipped without it), with a short time limit for
// document content, from the user's configuration, for every program
// they start.
class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

}  // namespace document_runs
