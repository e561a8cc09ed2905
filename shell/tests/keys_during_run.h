// Keys typed while the engine works: once the next engine run shows
// "TeXing" in the status bar (the program then waits inside the event that
// started the run), the keys go to the view's window as the toolkit would
// send them.
#pragma once

#include <functional>

#include "dvi/engine/engine_files.h"

struct Viewport;

class KeysDuringNextRun {
public:
    KeysDuringNextRun(Viewport* view, std::function<void(Viewport*)> keys);
    ~KeysDuringNextRun();
    KeysDuringNextRun(const KeysDuringNextRun&) = delete;
    KeysDuringNextRun& operator=(const KeysDuringNextRun&) = delete;

    // True once an engine run started and the keys were sent.
    bool Typed() const;

private:
    TeXLink::ShellHooks hooks_;
};
