// Helpers of the file and filter tests: running PostScript text, reading
// a stream to its end, parameter dictionaries, and a fixture that closes
// every stream a test left open.
#pragma once

#include <string>
#include <utility>

#include "kernel_fixture.h"
#include "ps/stream.h"

namespace pstest {

// Scans and executes text; the error id that ended the run, or 0.
int32_t RunText(const std::string& text);

// Every byte the stream delivers from here on.
std::string ReadAll(PSStream* s);

// A dictionary object with the given entries.
PSObject Dict(std::initializer_list<std::pair<const char*, PSObject>> entries);

// The stream of the file object on top of the operand stack, popped.
PSStream* PopStream();

// Slots of the file table in use.
int OpenSlots();

// A fresh temporary folder for one test.
std::string TempFolder(const char* name);

class Streams : public Kernel {
protected:
    void TearDown() override;
};

}  // namespace pstest
