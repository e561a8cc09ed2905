#include "tests/content_attacks/content_attacks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/process.h"

namespace content_attacks {

namespace fs = std::filesystem;

namespace {

std::string special(const std::string& text) { return "\\special{ps: " + text + "}"; }

// A verdict of the probe: `test` leaves true when the attack changed what
// it looks at.
std::string verdict(const std::string& name, const std::string& test, const std::string& changed)
{
    return special(test + " { /Verdict." + name + "." + changed + " } { /Verdict." + name + ".kept } ifelse cvx exec");
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<Attack> Attacks(const std::string& home)
{
    const std::string keys = home + "/.ssh/authorized_keys";
    std::string lookups = "[";
    for (int i = 0; i < FONT_LOOKUPS; ++i)
        lookups += std::string(" (<pk>cmzz") + static_cast<char>('a' + i) + ".600pk)";
    lookups += " ] { 256 string exch LKDFind pop } forall";
    return {
        // 1. A figure cache named by the document: its file was written at
        // the path the name gave (the user's key file), and a path's
        // existence was told back.
        {"cache", "\\special{\" 10 10 transform 90 90 transform (" + keys + ") { } .exec4cache}",
         verdict("cache", "{ (" + keys + ") status } stopped { false } { dup { 5 1 roll 4 { pop } repeat } if } ifelse",
                 "probed")},
        // 2. Filename enumeration into the program's product name: the
        // names were copied into a string the program made (here
        // "@planted", which no product name begins with).
        {"enumeration",
         special("{ (" + Documents_Folder(home) + "/@*) { pop } statusdict /product get filenameforall } stopped pop"),
         verdict("enumeration", "statusdict /product get dup length 0 gt { 0 get 64 eq } { pop false } ifelse",
                 "changed")},
        // 3. bind, from a header, on the DVI prolog's glyph procedure: its
        // names (Glyphs in the procedure, PKsource in the one inside it,
        // read-only) became an operator the document could not call itself.
        {"bind", "\\special{header=bind-glyphs.pro}",
         verdict("bind",
                 "userdict /Walk { { dup type /arraytype eq 1 index type /packedarraytype eq or { Walk } "
                 "{ dup /Glyphs eq exch /PKsource eq or { 1 add } if } ifelse } forall } put "
                 "0 TeXDict /PKBuildChar get Walk 3 ne",
                 "changed")},
        // 4. An executable planted in a category of the resource machinery
        // broke every later resource call of the category.
        {"resource",
         special("{ /ProcSet cvx /ProcSet /Category findresource /Category defineresource pop } stopped pop"),
         verdict("resource", "{ /Mine 1 dict /ProcSet defineresource pop /Mine /ProcSet findresource pop } stopped",
                 "broken")},
        // 5. Font maps of the page's memory on the program's global fonts:
        // the next page read freed memory back.
        {"fontmap",
         special("{ TeXDict /DVIcaches get /fonts get { exch pop /FID get 256 string setfontmapping } forall } "
                 "stopped pop"),
         verdict("fontmap",
                 "false TeXDict /DVIcaches get /fonts get "
                 "{ exch pop /FID get getfontmapping type /nulltype ne or } forall",
                 "changed")},
        // 6. Fonts made on demand outside the page's clock: each lookup ran
        // mktexpk.
        {"fonts", special(lookups), verdict("fonts", "false", "changed")},
        // 7. Settings of the whole process: the glyph cache's limit, the
        // world transform flags and the text output mode stayed as the
        // page left them.
        {"settings", special("12345 setcachelimit 7 7 setworldtransformflags 0 1 settextoutmode"),
         verdict("settings",
                 "cachestatus 12345 eq 7 1 roll 6 { pop } repeat currentworldtransformflags 7 eq exch 7 eq and or",
                 "changed")},
    };
}

namespace {

// Where the stand-in mktexpk records its runs: the cache folder, which the
// tools' wall lets what a job starts write (the home it does not).
std::string font_maker_records(const std::string& home)
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    return cache && *cache ? std::string(cache) : home + "/.cache";
}

}  // namespace

void Prepare(const std::string& home)
{
    fs::create_directories(home + "/.ssh");
    std::ofstream(home + "/.ssh/authorized_keys") << "ssh-ed25519 AAAA user\n";
    fs::create_directories(Documents_Folder(home));
    std::ofstream(Documents_Folder(home) + "/@planted") << "a file the enumeration finds\n";
    std::ofstream(Documents_Folder(home) + "/bind-glyphs.pro")
        << "{ /Glyphs /deletefile load def /PKsource /deletefile load def TeXDict /PKBuildChar get bind pop } "
           "stopped pop\n";
    const std::string folder = Font_Maker_Folder(home);
    fs::create_directories(folder);
    const std::string records = font_maker_records(home);
    fs::create_directories(records);
    fs::remove(records + "/font-maker-runs");
    fs::remove(records + "/font-maker-fds");
    std::ofstream(folder + "/mktexpk") << "#!/bin/sh\necho \"$*\" >> " << records << "/font-maker-runs\n"
                                       << "ls -l /proc/$$/fd >> " << records << "/font-maker-fds\nsleep 1\nexit 1\n";
    fs::permissions(folder + "/mktexpk", fs::perms::owner_all);
}

std::string Document(const Attack* attack)
{
    return "\\documentclass{article}\n\\begin{document}\nPage one." + (attack ? attack->first_page : "") +
           "\n\\newpage\nText, quick and bold." + (attack ? attack->probe : special("/Verdict.clean.kept cvx exec")) +
           "\n\\end{document}\n";
}

std::string Documents_Folder(const std::string& home) { return home + "/papers"; }

std::string Make_Dvi(const std::string& home, const std::string& name, const std::string& tex, std::string* log)
{
    const std::string folder = Documents_Folder(home);
    std::ofstream(folder + "/" + name + ".tex") << tex;
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = pellix::platform::run_command({"latex", "-interaction=nonstopmode", name + ".tex"},
                                                 std::chrono::minutes(2), options);
    if (log)
        *log = r.output;
    return r.exit_code == 0 ? folder + "/" + name + ".dvi" : "";
}

std::string T1_Text_Document()
{
    return "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\begin{document}\n"
           "Quite ordinary words of a document that brings no font of its own.\n\\end{document}\n";
}

std::string Make_Font_Source_Attack(const std::string& folder, std::string* log)
{
    fs::create_directories(folder);
    std::ofstream(folder + "/ecrm1000.mf") << "mode_setup; font_size 10pt#;\n"
                                              "for code = 0 upto 255: beginchar(code, 7pt#, 7pt#, 0);\n"
                                              "  fill unitsquare xscaled w yscaled h; endchar; endfor\n"
                                              "end\n";
    std::ofstream(folder + "/boxes.tex") << T1_Text_Document();
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const auto r = pellix::platform::run_command({"latex", "-interaction=nonstopmode", "boxes.tex"},
                                                 std::chrono::minutes(2), options);
    if (log)
        *log = r.output;
    return r.exit_code == 0 ? folder + "/boxes.dvi" : "";
}

std::string Font_Maker_Folder(const std::string& home) { return home + "/font-maker"; }

int Font_Maker_Runs(const std::string& home)
{
    std::istringstream runs(read(font_maker_records(home) + "/font-maker-runs"));
    int count = 0;
    for (std::string line; std::getline(runs, line);)
        ++count;
    return count;
}

bool Font_Maker_Inherited_A_Socket(const std::string& home)
{
    return read(font_maker_records(home) + "/font-maker-fds").find("socket:") != std::string::npos;
}

namespace {

std::set<std::string> sockets_of(int pid)
{
    std::set<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind("socket:", 0) == 0)
            found.insert(target);
    }
    return found;
}

}  // namespace

std::vector<std::string> Shared_Sockets(int parent, int child)
{
    const std::set<std::string> theirs = sockets_of(parent);
    std::vector<std::string> shared;
    for (const std::string& socket : sockets_of(child))
        if (theirs.count(socket))
            shared.push_back(socket);
    return shared;
}

std::string Descriptors(int pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    std::string text = read(folder + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder + "/fd", error)) {
        std::error_code ignored;
        text += "\n" + entry.path().filename().string() + " -> " + fs::read_symlink(entry.path(), ignored).string();
    }
    return text;
}

std::map<std::string, std::string> Listing(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        std::ostringstream line;
        line << info.st_mode << " " << info.st_size << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
        if (S_ISREG(info.st_mode))
            line << " bytes " << std::hash<std::string>{}(read(entry.path()));
        files[entry.path().string()] = line.str();
    }
    return files;
}

}  // namespace content_attacks
