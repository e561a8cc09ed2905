/*
 * Follows a paint record while it grows. Each read() takes the bytes past offset_, joins them to
 * the rest kept in partial_ and sorts finished lines by their first word into the state the
 * accessors and engine_ms() answer from.
 */
#include "tests/program_kit/paint_log.h"

#include <cstdio>
#include <sstream>
#include <thread>

void Pause_Ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void PaintLog::read() {
    FILE* file = std::fopen(path_.c_str(), "r");
    if (!file) return;
    std::fseek(file, offset_, SEEK_SET);
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        partial_.append(block, got);
        offset_ += static_cast<long>(got);
    }
    std::fclose(file);
    size_t end = 0;
    // A line still without its newline waits in partial_ for a later read.
    while ((end = partial_.find('\n')) != std::string::npos) {
        std::istringstream line(partial_.substr(0, end));
        partial_.erase(0, end + 1);
        std::string kind;
        line >> kind;
        if (kind == "pages") {
            PagesShown shown;
            line >> shown.at >> shown.hash >> shown.pane_x >> shown.pane_y >> shown.pane_w >> shown.pane_h >>
                shown.page_x0 >> shown.page_y0 >> shown.page_x1 >> shown.page_y1 >> shown.compose_ns;
            if (!line) continue;
            // Read after the check: a line that ends before this field still counts, with
            // first_page left at -1.
            line >> shown.first_page;
            pages_.push_back(shown);
        } else if (kind == "focus") {
            int64_t at = 0;
            std::string where;
            line >> at >> where;
            preview_focused_ = where == "preview";
        } else if (kind == "status") {
            StatusShown shown;
            line >> shown.at;
            std::getline(line >> std::ws, shown.text);
            // An empty text fails the stream at its end; eof() still lets that paint count.
            if (line || line.eof()) statuses_.push_back(shown);
        } else if (kind == "engine-start") {
            ++engine_started_;
        } else if (kind == "engine") {
            EngineRun run;
            line >> run.end >> run.start;
            if (line) engine_.push_back(run);
        }
    }
}

// A run that crosses either bound adds nothing; one from 4000000 to 9000000 wholly inside adds 5
// ms.
double PaintLog::engine_ms(int64_t from, int64_t to) const {
    double ms = 0;
    for (const EngineRun& run : engine_)
        if (run.start >= from && run.end <= to) ms += (run.end - run.start) / 1e6;
    return ms;
}
