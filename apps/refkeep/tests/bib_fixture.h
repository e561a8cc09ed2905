// A temporary folder per test for .bib files and the INI, and a fresh
// parser state (name tables, reports, backup mode).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/refkeep/bib_records.h"

class BibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static std::string ReadFile(const std::string& path);

protected:

    // Writes `text` to a file of the test folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text);
    // Loads text written to `name`; fails the test when nothing loads.
    std::unique_ptr<BibFile> Load(const std::string& text, const std::string& name = "refs.bib");

    std::filesystem::path dir_;
};

// The bytes of a file.
std::string ReadFileText(const std::string& path);
