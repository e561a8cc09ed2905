/*
 * Appends timestamped lines to a file named by an environment variable, with Time_Record_On and
 * Time_Record_Line both relying on record_file, whose null result means that recording is off.
 */
#include "dvi/time_record.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "dvi/byte_hash.h"

namespace {

FILE* record_file() {
    // The initializer runs once, at the first call, and its result is kept: an unset or empty
    // variable or a failed open turns recording off until the process ends.
    static FILE* file = [] {
        const char* path = std::getenv("PELLIX_TIME_RECORD");
        if (!path || !*path) return static_cast<FILE*>(nullptr);
        FILE* f = std::fopen(path, "a");
        // Each line goes out whole as it is written: the reader follows
        // the file while the program runs.
        if (f) std::setvbuf(f, nullptr, _IOLBF, 0);
        return f;
    }();
    return file;
}

}  // namespace

bool Time_Record_On() { return record_file() != nullptr; }

int64_t Time_Record_Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uint64_t Time_Record_Hash(const unsigned char* data, int stride, int height) {
    return Byte_Hash(data, static_cast<size_t>(stride) * static_cast<size_t>(height));
}

void Time_Record_Line(const char* kind, const char* text) {
    FILE* file = record_file();
    if (!file) return;
    std::fprintf(file, "%s %lld %s\n", kind, static_cast<long long>(Time_Record_Now()), text);
}
