// The scanner against ghostscript: real encoding files and dvips prologs
// from TeX Live must tokenise to the same objects. Both sides write one
// line per token in the same canonical form; reals are compared by value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/scanner.h"
#include "ps/stream.h"

namespace fs = std::filesystem;

namespace {

// Prints every token of each file: "proc"/"array" ... "end" around the
// elements of procedures, "string <hex>", "exname"/"litname <text>",
// "int"/"real <text>", else the type name. '[' is a name in gs and a mark
// here; both print "exname [".
const char* kDumper = R"PS(
/hexdigits (0123456789abcdef) def
/hex { { dup -4 bitshift hexdigits exch 1 getinterval print 15 and hexdigits exch 1 getinterval print } forall } def
/nl { (\n) print } def
/dump {
  dup type /arraytype eq 1 index type /packedarraytype eq or {
    dup xcheck { (proc) } { (array) } ifelse print nl { dump } forall (end) print nl
  } {
  dup type /stringtype eq { (string ) print hex nl } {
  dup type /nametype eq { dup xcheck { (exname ) } { (litname ) } ifelse print 400 string cvs print nl } {
  dup type /integertype eq { (int ) print 40 string cvs print nl } {
  dup type /realtype eq { (real ) print 40 string cvs print nl } {
  type 100 string cvs print nl } ifelse } ifelse } ifelse } ifelse } ifelse
} def
/dumpfile { (file ) print dup print nl (r) file /f exch def { f token not { exit } if dump } loop } def
)PS";

// Writes two lower-case digits for a byte, high half first, as the hex procedure of kDumper does.
// The two must agree, because string lines are compared as plain text.
std::string hex(const char* bytes, uint32_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint32_t i = 0; i < n; ++i) {
        // Where char is signed, a byte such as 0xe9 would be negative and its shifted value would
        // index before the digits. As unsigned it gives 14 and 9, hence "e9".
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The C++ counterpart of the dumper's /dump: a change to the form of a line has to be made in
// both. Arrays recurse, so nested procedures come out as nested pairs of "proc" or "array" and
// "end".
void dump(const PSObject& o, std::ostringstream& out) {
    switch (PS_typeof(o)) {
    case PS_ARRAY:
    case PS_PACKEDARRAY:
        out << (PS_isexec(o) ? "proc" : "array") << "\n";
        for (uint32_t i = 0; i < o.length; ++i) dump(o.value.array[i], out);
        out << "end\n";
        break;
    case PS_STRING:
        out << "string " << hex(o.value.string, o.length) << "\n";
        break;
    case PS_NAME: {
        size_t n;
        // The name object carries an index into the name table; the text is taken with its length
        // and doesn't rely on a terminator.
        const char* text = PS_nametext(static_cast<int32_t>(o.value.word), &n);
        out << (PS_isexec(o) ? "exname " : "litname ") << std::string(text, n) << "\n";
        break;
    }
    case PS_MARK:
        out << "exname [\n";
        break;
    case PS_INTEGER:
        out << "int " << o.value.integer << "\n";
        break;
    case PS_REAL: {
        char text[40];
        // %g keeps six significant digits, which need not match the digits gs prints. That is why
        // same_line() compares reals by value.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(o.value.real));
        out << "real " << text << "\n";
        break;
    }
    default:
        out << PS_TypeNames[PS_typeof(o)] << "\n";
    }
}

// Dumps the files in the given order, with a "file" line before the tokens of each, matching the
// line that the dumper's dumpfile prints.
std::string our_dump(const std::vector<std::string>& files) {
    std::ostringstream out;
    for (const std::string& path : files) {
        out << "file " << path << "\n";
        int index;
        if (PS_file(path.c_str(), "rb", &index) != 0) {
            // Leaves a trace in the dump, so an unreadable file isn't passed over silently.
            out << "cannot open\n";
            continue;
        }
        // The loop below stops at the first non-zero code, which is also how the end of the file
        // arrives. A scan that stops early therefore shows as missing lines when compare() checks
        // the lengths.
        PSObject token;
        int32_t error;
        while ((error = PS_token(PS_fileptr(index), &token, 1)) == 0) dump(token, out);
        PS_closefile(index);
        // Drops whatever scanning left on the operand stack, so the next file starts from an empty
        // one.
        PS_ocount = 0;
    }
    return out.str();
}

// Writes the dumper and one dumpfile call per path to a program file, runs gs on it and returns
// what gs printed. PELLIX_TEST_ROOT must be set in the environment, since the string is built from
// it directly.
std::string gs_dump(const std::vector<std::string>& files) {
    // Each test has its own root: tests running side by side must not share
    // the program file.
    std::string program = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/scanner_peer_dump.ps";
    {
        // The enclosing block closes the stream, so the program is completely written before gs
        // opens it.
        std::ofstream out(program);
        out << kDumper;
        for (const std::string& f : files) out << "(" << f << ") dumpfile\n";
    }
    // -q keeps the banner out of the output that is compared, -dBATCH makes gs exit after the
    // program instead of waiting for input, and -dNOSAFER lets the program open files by path.
    pellix::platform::RunResult r = pellix::platform::run_command(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", program});
    fs::remove(program);
    // An ASSERT can't be used in a function that returns a value; the output is cut to keep the
    // failure message readable.
    EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);
    return r.output;
}

// A newline at the very end adds no empty last entry, so a trailing newline on one side doesn't
// change the count.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool same_line(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    if (ours.rfind("real ", 0) == 0 && theirs.rfind("real ", 0) == 0) {
        double a = std::atof(ours.c_str() + 5), b = std::atof(theirs.c_str() + 5);
        // The tolerance is absolute up to 1 and relative above it. For 1234.57 against 1234.5678
        // the difference is about 0.0022 and the limit about 0.0123, so they match.
        return std::fabs(a - b) <= 1e-5 * std::fmax(1.0, std::fabs(b));
    }
    return false;
}

// Dumps the files on both sides and walks the two lists in step. It returns void because
// ASSERT_TRUE leaves the function at the first differing line; later lines would mostly be out of
// step anyway.
void compare(const std::vector<std::string>& files) {
    std::vector<std::string> ours = lines(our_dump(files)), theirs = lines(gs_dump(files));
    // The common part is compared before the lengths, so a missing token is reported where the
    // dumps part, not merely as a different count.
    size_t n = std::min(ours.size(), theirs.size());
    std::string file;
    for (size_t i = 0; i < n; ++i) {
        // Remembers the latest header, so that a failure names the file it happened in.
        if (ours[i].rfind("file ", 0) == 0) file = ours[i];
        ASSERT_TRUE(same_line(ours[i], theirs[i])) << file << " token line " << i << ": ours '" << ours[i]
                                                   << "' gs '" << theirs[i] << "'";
    }
    EXPECT_EQ(ours.size(), theirs.size());
}

// Returns the output without its line end, ready for use as a path. Callers take an empty result
// to mean that nothing was found.
std::string kpsewhich(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"kpsewhich"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = pellix::platform::run_command(argv).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class PsScannerPeer : public ::testing::Test {
protected:
    // The kernel is set up once for the suite; PS_Init returns 1 on success.
    static void SetUpTestSuite() { ASSERT_EQ(PS_Init("PellixPeerTest", nullptr, 0), 1); }
};

TEST_F(PsScannerPeer, EncodingFilesTokeniseLikeGhostscript) {
    std::string dist = kpsewhich({"-var-value", "TEXMFDIST"});
    fs::path encodings = fs::path(dist) / "fonts" / "enc" / "dvips";
    // With an empty dist the path would be relative to the current folder, so dist is tested as
    // well as the folder.
    if (dist.empty() || !fs::exists(encodings)) GTEST_SKIP() << "no TeX Live encodings";
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(encodings))
        if (entry.path().extension() == ".enc") files.push_back(entry.path().string());
    // A folder without any .enc file is a failure, as two empty dumps would otherwise agree.
    ASSERT_FALSE(files.empty());
    compare(files);
}

TEST_F(PsScannerPeer, DvipsProloguesTokeniseLikeGhostscript) {
    std::vector<std::string> files;
    for (const char* name : {"tex.pro", "texc.pro", "special.pro"}) {
        std::string path = kpsewhich({name});
        // A prologue that isn't installed is left out; the test is skipped when none of the three
        // is found.
        if (!path.empty()) files.push_back(path);
    }
    if (files.empty()) GTEST_SKIP() << "no dvips prologues";
    compare(files);
}

}  // namespace
