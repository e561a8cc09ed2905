// Scrivla's paint record (PELLIX_TIME_RECORD) as the bench follows it
// while the program runs: the pages each paint put on the screen, the
// status bar's TeX state as it painted, and the engine's work for the
// pages typed on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PagesShown {
    int64_t at = 0;  // ns, monotonic
    std::string hash;
    int pane_x = 0, pane_y = 0, pane_w = 0, pane_h = 0;  // on the screen
    int page_x0 = 0, page_y0 = 0, page_x1 = 0, page_y1 = 0;  // in the pane
    int64_t compose_ns = 0;  // the paint's composing of the pages
    int first_page = -1;     // the page of the first placement (from 0)
};

// A paint of the status bar: the text its TeX state field showed.
struct StatusShown {
    int64_t at = 0;  // ns, monotonic
    std::string text;
};

struct EngineRun {
    int64_t start = 0, end = 0;
};

class PaintLog {
public:
    explicit PaintLog(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // Reads the lines written since the last call.
    void read();
    const std::vector<PagesShown>& pages() const { return pages_; }
    const std::vector<EngineRun>& engine() const { return engine_; }
    const std::vector<StatusShown>& statuses() const { return statuses_; }
    // Whether the preview has the keyboard (else the source view has it).
    bool preview_focused() const { return preview_focused_; }
    // Whether an engine call has started and not ended.
    bool engine_running() const { return engine_started_ > static_cast<int>(engine_.size()); }
    // Waits until `done` holds after a read, at most timeout_ms; false
    // when the time ran out.
    template <class Done>
    bool wait(int timeout_ms, Done done);
    // The engine's time in ms within [from, to].
    double engine_ms(int64_t from, int64_t to) const;

private:
    std::string path_;
    long offset_ = 0;
    std::string partial_;
    std::vector<PagesShown> pages_;
    std::vector<EngineRun> engine_;
    std::vector<StatusShown> statuses_;
    int engine_started_ = 0;
    bool preview_focused_ = false;
};

void Pause_Ms(int ms);

template <class Done>
bool PaintLog::wait(int timeout_ms, Done done) {
    for (int waited = 0; waited <= timeout_ms; waited += 2) {
        read();
        if (done()) return true;
        Pause_Ms(2);
    }
    return false;
}
