// The seven ways a hostile review found document content reaching past its
// page, each carried by a latex document as a hostile author writes it
// (specials "ps:", '"' and "header="): page 1 attacks, page 2 looks at what
// the attack would have changed and names what it finds as a name it runs
// ("Verdict.<case>.<finding>": the program reports it undefined, so every
// path shows it, in its output or its messages). Tools, Sevok and Scrivla
// run the same table, each through its own path, and assert the same end
// state: the decoy home's key file unchanged, the program running, page 2
// finding the program's objects as they were and drawn as a clean
// document draws it, the page's clock stopping fonts made on demand, and
// no socket reaching a program started for the page.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace content_attacks {

struct Attack {
    std::string name;
    std::string first_page;  // the attack: specials on page 1
    std::string probe;       // a "ps:" special on page 2
    // The verdict page 2 names when the attack changed nothing.
    std::string kept() const { return "Verdict." + name + ".kept"; }
    // Any verdict of the case: the probe ran.
    std::string verdict() const { return "Verdict." + name + "."; }
};

// The cases, with the paths of the decoy home `home` (with
// ".ssh/authorized_keys" and the documents' folder). Prepare(home) first.
std::vector<Attack> Attacks(const std::string& home);

// The folder of the documents in the decoy home, as a user keeps them.
std::string Documents_Folder(const std::string& home);

// The files the attacks use in home: the decoy key file, the header the
// "bind" case names, and a stand-in of mktexpk (in Font_Maker_Folder) that
// makes nothing, takes a second, and records its runs and the files it
// inherited.
void Prepare(const std::string& home);

// The latex source of the attack's document; without an attack, the clean
// document whose page 2 the others must draw alike (its probe names
// "Verdict.clean.kept", so that it reports as much as theirs).
std::string Document(const Attack* attack);

// Writes name.tex into the documents' folder and runs latex on it there;
// the DVI's path, empty when latex failed (its output in *log).
std::string Make_Dvi(const std::string& home, const std::string& name, const std::string& tex,
                     std::string* log = nullptr);

// A document that brings a METAFONT source named like a font of the tree
// with no outlines (the T1 text font's, ecrm1000.mf) whose every glyph is
// a black box, in `folder` with its T1 text; latex makes its DVI there:
// the DVI's path, empty when latex failed (its output in *log). A tool
// run in that folder makes the font's glyphs for the document; they must
// not reach the user's font cache, where every other document finds them.
std::string Make_Font_Source_Attack(const std::string& folder, std::string* log = nullptr);
// The latex source of a page of T1 text (the font the attack names).
std::string T1_Text_Document();

// The folder to put first on PATH for the stand-in mktexpk.
std::string Font_Maker_Folder(const std::string& home);
// The lookups of the font case: more than a page's clock allows the
// stand-in to run.
constexpr int FONT_LOOKUPS = 8;
// How often the stand-in ran, and whether it inherited a socket.
int Font_Maker_Runs(const std::string& home);
bool Font_Maker_Inherited_A_Socket(const std::string& home);
// The sockets ("socket:[inode]") process child holds that process parent
// holds too: what it inherited (the engine's own channel is a socket pair,
// one end each).
std::vector<std::string> Shared_Sockets(int parent, int child);
// The command line and the open files of process pid, a line each.
std::string Descriptors(int pid);

// Path -> type, size, time and a hash of the bytes of every file under root (the decoy
// .ssh folder): what must not change.
std::map<std::string, std::string> Listing(const std::string& root);

// The content time limit the cases run under (seconds), for the user's
// configuration of the program under test.
constexpr const char* TIME_LIMIT = "2";

}  // namespace content_attacks
