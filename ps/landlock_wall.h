// A second wall around the command-line tools that run documents
// (dvirender, dviexport, psrender, psexport, fontconv, psrun --safe), behind
// the safe mode's own checks: where the kernel offers Landlock, the job
// and every program it starts (font making) may from then on read only
// the system's folders, the TeX tree, the document's folder, the program's
// configuration and caches and the folders of PATH that hold the programs
// of font making, and write only the folders made for the job's output
// (never the output's folder itself: the process that made them, outside
// the wall, moves the output in), the caches, the font folders of TEXMFVAR
// (TEXMFSYSVAR is read only), the runtime folder and the job's own
// temporary folder (platform/walled_job.h; the scratch folder and font
// making's work folders live there); where the kernel's Landlock handles
// the network, it binds and connects no TCP port. Reading the user's other
// files, writing anywhere else and TCP fail as the system refuses them.
// Sevok's console mode (-!!) raises it too.
#pragma once

#include <string>
#include <vector>

struct PSLandlockReach {
    std::vector<std::string> read;   // folders or files read below
    std::vector<std::string> write;  // folders or files read and written below
};

// The reach of a tool's job: documents the files it runs, staging the
// folders made for the files it writes (none for a job that writes none).
// The temporary folder is $TMPDIR, the job's own in a job's child.
PSLandlockReach PS_LandlockReach(const std::vector<std::string>& documents, const std::vector<std::string>& staging);

// Restricts the process to the reach. True when the wall stands; false
// with the reason in *why when the kernel offers no Landlock or refused it.
bool PS_RaiseLandlock(const PSLandlockReach& reach, std::string* why);

// PS_RaiseLandlock with the run's reach; without the wall the tool says so
// once on the standard error stream and goes on behind the safe mode.
void PS_RaiseLandlockWall(const char* tool, const std::vector<std::string>& documents,
                          const std::vector<std::string>& staging);
