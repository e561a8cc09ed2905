// When the runner takes a snapshot after a page, decided in the runner
// itself: the program needs to be asked only at the few pages where one is
// due (or where the runner pauses), and the runner goes on through all
// the others while the program takes their outputs. The program may still
// refuse a due snapshot (its pass is sure to be typeset again), so the
// runner waits for its answer there.
//
// Built into liborvane.so and into the library preloaded into the engine,
// which apply the same rules to what the Continue message carries.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "orvane/orvane_wire.h"

namespace orvane {

// The last pages before an edited line (as the layout before the edit had
// it) after each of which a snapshot is taken: the next keystrokes there
// resume right before their page.
constexpr int32_t PAGES_CLOSE_TO_EDIT = 2;

// Whether a page snapshot is due after `pages` pages, the newest one
// having been taken after `newest`, when the user works at page `focus`
// (0 until the first edit: the document's start). Every snapshot costs
// the runner that goes on a copy of each page of memory TeX then writes
// (hundreds, as much time as typesetting a few pages), while a keystroke
// far from one only typesets more pages at full speed, in a runner that
// takes the snapshot's state in place. So the spacing grows with the
// distance from the focus, half of it and at least eight pages: a pass
// takes some log2 of its pages (after pages 1, 9, 17, 33, 65... of a first
// run), and the program's idle time makes the place of the caret ready
// (PrepareTeXPlace) where a keystroke would otherwise typeset many pages.
bool Snapshot_Due(int32_t pages, int32_t newest, int32_t focus);

// What the program tells a runner with each Continue, besides its page
// goal: where the latest edit is, or that it decides every page itself.
struct PagePolicy {
    int32_t page_goal = 0;        // pause once this many are out (<= 0: never)
    // The program waits for the pages up to the goal: no snapshot delays
    // them. Steps through a document nobody waits for keep the snapshots
    // of a run to the end.
    bool goal_awaited = true;
    bool ask_every_page = false;  // the program decides each page (a replay ahead of the user)
    std::string edit_file;        // the latest edit ("": none yet)
    int32_t edit_line = 0;
    int32_t edit_read_by = 0;     // the pages typeset when its line had been read, before the edit
    // The place a run on while the program is idle goes to ("": none):
    // the runner pauses after the page that reads its line, and takes
    // snapshots after the last pages before that one.
    std::string place_file;
    int32_t place_line = 0;
    // Not sent: set in the runner when the program refused a snapshot
    // because the pass is sure to be typeset again (which stays so until
    // the next Continue), so that it asks at no more pages for one.
    bool snapshots_refused = false;
};

// The newest snapshot of the runner's line: what it was taken before, and
// after how many pages.
struct NewestSnapshot {
    bool after_page = false;   // false: none yet, or one before a file or line (the document's start)
    int32_t pages = 0;
};

// Whether a snapshot is due after `pages` pages, TeX having read
// `consumed` lines per file. Before a page the program waits for, none
// (each would delay it), but after the last pages before the edited line:
// a snapshot that has read that line serves no keystroke there, so typing
// in one place forks nothing.
bool Page_Snapshot_Due(const PagePolicy& policy, const NewestSnapshot& newest, int32_t pages,
                       const std::map<std::string, int32_t>& consumed);

// Whether a runner typesetting on towards a place while the program is
// idle (line `line` of a file) takes a snapshot after a page that read
// `read` lines of that file, the page before it `read_before`: after each
// of the last PAGES_CLOSE_TO_EDIT pages before the page that reads the
// line, as far as the lines a page reads foretell it. A keystroke at the
// place then resumes right before its page, where the pages before it
// would otherwise be replayed from an older snapshot to take those.
bool Snapshot_Before_Place(int32_t read, int32_t read_before, int32_t line);

// Whether the lines read so far reach line `line` of `file` ("": no place).
bool Place_Reached(const std::string& file, int32_t line, const std::map<std::string, int32_t>& consumed);

// Lines of the policy's place file read so far (0 when it names none).
int32_t Place_Lines_Read(const PagePolicy& policy, const std::map<std::string, int32_t>& consumed);

// How a page stands to the policy's place, `read_before` lines of its file
// having been read when the page began.
struct PlaceStep {
    bool snapshot = false;   // one of the last pages before the one that reads the line
    bool reached = false;    // the page read the line: the runner pauses after it
};
PlaceStep Page_Place_Step(const PagePolicy& policy, int32_t read_before,
                          const std::map<std::string, int32_t>& consumed);

// Whether the runner sends the page and waits for the program's answer.
bool Page_Answer_Wanted(const PagePolicy& policy, int32_t pages, bool snapshot_due);

void Write_Page_Policy(WireWriter* writer, const PagePolicy& policy);
PagePolicy Read_Page_Policy(WireReader* reader);

}  // namespace orvane
