// Fixture of the editor family's tests: one interpreter started with the
// "PSEdit" family, PostScript run as text, and the operand stack read
// back in its printed form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ps/object.h"

class PSEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs the text; 0 or the error id that ended it.
    static int32_t Run(const std::string& text);
    // Runs the text and gives what it left on the operand stack, in the
    // one-line form of "==", separated by blanks; the stack is emptied.
    // An uncaught error gives "error:<name>".
    static std::string Eval(const std::string& text);
    // Runs operands, then the operator inside "stopped": the error name
    // when the operator failed and left the operands exactly as they
    // were, "ok" when it did not fail, and a description otherwise.
    static std::string ErrorOf(const std::string& operands, const std::string& op);

    static std::string ErrorName();
    // Messages posted since the test began, one line each.
    static const std::vector<std::string>& Messages();
    static bool Posted(const std::string& part);
    // A fresh temporary folder for the test, removed afterwards.
    std::string Folder();

private:
    std::string folder_;
};

// Reads a whole file; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
