// An export writes into a fresh folder beside its output
// (".export-<pid>-XXXXXX"); the files it made replace the old ones only
// once the whole document is written, so a job that fails half-way leaves
// the user's earlier file as it was and no partial file behind. The
// folder an export killed on its way left is removed by the next export
// into that folder, once its process is gone.
#pragma once

#include <string>
#include <vector>

class ExportStaging {
public:
    explicit ExportStaging(const std::string& out);
    ~ExportStaging();
    ExportStaging(const ExportStaging&) = delete;
    ExportStaging& operator=(const ExportStaging&) = delete;

    // False when the folder could not be made (errno tells why).
    bool ready() const { return !staging_.empty(); }
    // Where the writer writes the output.
    std::string path() const { return staging_ + "/" + name_; }

    // Moves every file the writer made next to the output, over older
    // ones; the PostScript writer's page buffer ("OUT_Pages") is dropped.
    bool publish();

private:
    std::vector<std::string> files() const;

    std::string folder_, name_, staging_;
};
