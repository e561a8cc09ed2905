// Shared fixture of the interpreter tests: a started kernel, a clean stack
// for every test, captured messages, and builders for the objects of a
// program, since tests assemble procedures from objects directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/object.h"
#include "ps/opstack.h"
#include "ps/undo.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

namespace pstest {

// Messages posted while a MessageCapture lives.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& text) const;
    // Lines holding text.
    int count(const std::string& text) const;

private:
    static int hook(const char* text, const char* suffix);
    static MessageCapture* active_;
    PSMessageHook previous_;
    std::vector<std::string> lines_;
};

inline PSObject I(int32_t v) { return PS_make_int(v); }
inline PSObject R(float v) { return PS_make_real(v); }
inline PSObject B(bool v) { return PS_make_bool(v); }
// An executable name: runs what it names.
PSObject X(const char* name);
// A literal name.
PSObject L(const char* name);
// A literal string over a copy of text in local VM.
PSObject S(const std::string& text);
// An executable array (a procedure) over copies of the objects.
PSObject Proc(std::initializer_list<PSObject> objects);

// Executes the objects as a program and returns the result.
int32_t Execute(std::initializer_list<PSObject> objects);

// The operand stack as text, bottom first: "1 2.5 true /a (s) -mark- ...".
std::string Stack();

// The value $error holds under key, or null.
PSObject ErrorEntry(const char* key);
std::string LastErrorName();

class Kernel : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

}  // namespace pstest
