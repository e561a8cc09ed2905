// A write-only stream that keeps what is written to it, as the target of
// the filters under test.
#pragma once

#include <string>

#include "ps/stream.h"

namespace pstest {

class Collector {
public:
    Collector();
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    PSStream* stream() const { return stream_; }
    // Everything written so far, the buffered bytes included.
    std::string text();

private:
    static int flush(PSStream* s);
    PSStream* stream_;
    std::string bytes_;
};

}  // namespace pstest
