// Page snapshots taken ahead of the user while the program is idle.
//
// A snapshot taken while the document is typeset costs the process that
// goes on a copy-on-write fault for every page of memory it then writes,
// several times a page's typesetting, so the runs take few of them (one
// every eight to 32 pages), and the first keystroke at a new place
// typesets again every page from the snapshot before it. Once the document
// is typeset to its end, a helper thread fills those gaps between entry
// calls: the runner that waits at the end takes the state of the snapshot
// before a gap, replays its pages, served the lines the engine fetched
// already, and takes a snapshot after each page (every second page far
// from where the user works), then waits again at a page; the faults fall
// in the idle time. The replay reads the same text the pages were typeset
// from, so its states are theirs; a runner that asks for anything only the
// program can give (a file it serves, lines never fetched) is let go.
// Every entry call first stops the replay at its next page and takes the
// snapshots made into the list.
#pragma once

namespace orvane {

struct Engine;

// Starts taking snapshots ahead after a short idle delay, when the engine
// waits with typeset pages.
void Idle_Start(Engine& engine);
// Stops the thread (ending its runner) and puts the snapshots it took into
// the engine's list. Called first by every entry point that uses the
// engine's processes or texts; safe from any thread.
void Idle_Stop(Engine& engine);
// Whether the thread is still at work (or waits for its delay).
bool Idle_Busy();

}  // namespace orvane
