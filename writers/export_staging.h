// An export writes into a fresh folder beside its output
// (".export-<pid>-XXXXXX"); the files it made replace the old ones only
// once the whole document is written, so a job that fails half-way leaves
// the user's earlier file as it was and no partial file behind.
//
// Moving a set of files in (the pages of an SVG export) cannot be one
// step: before the first move every file is synced and the list of the
// set is kept in the folder (a single file that leaves no older pages
// behind takes its name in one step, synced, without a list). An export killed while moving is finished by
// the next export into that folder, from its list, so that no mix of old
// and new pages stays; a folder without a list is only removed, its
// process being gone. Pages of an older, longer export of the same name
// that the new set lacks go, so that the set stays one export's.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class ExportStaging {
public:
    explicit ExportStaging(const std::string& out);
    ~ExportStaging();
    ExportStaging(const ExportStaging&) = delete;
    ExportStaging& operator=(const ExportStaging&) = delete;

    // In a job's child: the staging folders its parent made, by output
    // (as the command line names it). A staging of such an output takes
    // that folder, emptied, and publishes through the parent.
    static void HandOver(const std::map<std::string, std::string>& folders);

    // False when the folder could not be made (errno tells why).
    bool ready() const { return !staging_.empty(); }
    // The staging folder itself.
    const std::string& folder() const { return staging_; }
    // Whether this is the staging of out, however the path is spelt.
    bool is_for(const std::string& out) const;
    // Where the writer writes the output.
    std::string path() const { return path_of(name_); }
    // Where a file of the set named `name` (no folder) is written.
    std::string path_of(const std::string& name) const { return staging_ + "/" + name; }

    // How a staged file reaches the disk (sync_file), and how it takes its
    // name beside the output (rename(2)), unless a test puts steps of its
    // own (one that fails, one that kills the process half-way).
    struct Steps {
        std::function<bool(const std::string& file)> sync;
        std::function<bool(const std::string& from, const std::string& to)> move;
    };

    // Moves every file the writer made next to the output, over older
    // ones; the PostScript writer's page buffer ("OUT_Pages") is dropped.
    // Each file is synced once, all before the first move, and the
    // output's folder once after the last. False with errno set; the
    // files not yet moved stay in the folder. In a job's child whose
    // parent made the folder, the parent does it, with steps of its own.
    bool publish(const Steps& steps = {});

private:
    // Whether this process made the folder (a job's child holds its
    // parent's, which it neither moves in nor removes).
    bool made_here() const;

    std::string out_, folder_, name_, staging_;
    pid_t maker_ = 0;
};
