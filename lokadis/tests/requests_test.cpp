// The request language of LKDFind: management replies, expansions on
// behalf of another program, purges, malformed requests and the usage
// report.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "lokadis/search_modes.h"
#include "store_setup.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace lokadis::testing;

namespace {

// TEXMF differs between [common] and [latex], while the tfm search path is shared and refers to
// $TEXMF. The same request therefore leads to tree or to latex-tree, depending on the program it
// is made for.
const char kRequestsTexmfIni[] =
    "[common]\n"
    "TEXMF=$SELFAUTOPARENT/tree\n"
    "[latex]\n"
    "TEXMF=$SELFAUTOPARENT/latex-tree\n"
    "[LKD]\n"
    "tfm=$TEXMF//+.tfm\n"
    "pair={$SELFAUTOPARENT/tree,$SELFAUTOPARENT/latex-tree}\n";

// Gives the tests two empty trees and a program name. Tests write their font files into the trees
// themselves, often after a first search, because the moment a file appears decides what the cache
// holds.
class Requests : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = set_up_store(kRequestsTexmfIni);
        mkdir((root_ + "/tree").c_str(), 0700);
        mkdir((root_ + "/latex-tree").c_str(), 0700);
        // This name comes back as the prefix of posted messages and as the program in the usage
        // report, so the expected texts below depend on it.
        LKDReady("lokadis_tests");
    }
    std::string root_;
};

struct ReplyCase {
    const char* request;
    const char* reply;
};

// Every management command, spelled as documented and in other cases.
TEST_F(Requests, ManagementRepliesAreExact) {
    // The rows run in order in one process and the modes they set add up, so a reply must depend
    // on its own request alone. "!Makes" shows that a command with a letter too many is not taken
    // for "!Make".
    const ReplyCase cases[] = {
        {"!Finish", "[LKD is Finished NOW]"},
        {"!Trace", "[LKD trace mode switched ON]"},
        {"!Make", "[AutoMake is enabled]"},
        {"!NoMake", "[AutoMake is disabled]"},
        {"!MakeAlways", "[AutoMake is always enabled]"},
        {"!MakeAlways+", "[AutoMake is always enabled with output to MW]"},
        {"!*Make", "[AutoMake for internal search is enabled]"},
        {"!*MakeAlways", "[AutoMake for internal search is always enabled]"},
        {"!*MakeAlways+", "[AutoMake for internal search is always enabled with output via MW]"},
        {"!AutoDownload=ON", "[AutoDownload is enabled]"},
        {"!AutoDownload=INFO", "[AutoDownload is in INFO mode.]"},
        {"!AutoDownload=OFF", "[AutoDownload is disabled]"},
        {"!*AutoDownload=ON", "[AutoDownload for internal search is enabled]"},
        {"!*AutoDownload=INFO", "[AutoDownload for internal search is in INFO mode.]"},
        {"!*AutoDownload=OFF", "[AutoDownload for internal search is disabled]"},
        {"!WaitPassMSG=OFF", "[Wait will not pass GUI messages]"},
        {"!WaitPassMSG=auto", "[Wait will automatically determine when pass GUI messages]"},
        {"!WaitPassMSG=On", "[Wait will pass all GUI messages]"},
        {"!WaitPassMSG=33", "[Wait will pass selected set of GUI messages]"},
        {"!WaitPassMSG=often", "[invalid LKD management command]"},
        {"!nomake", "[AutoMake is disabled]"},
        {"!autodownload=info", "[AutoDownload is in INFO mode.]"},
        {"!Makes", "[invalid LKD management command]"},
        {"!", "[invalid LKD management command]"},
    };
    for (const ReplyCase& c : cases)
        EXPECT_STREQ(LKDFind(c.request), c.reply) << c.request;
}

TEST_F(Requests, ModesChangeAsRequested) {
    using namespace lokadis;
    // The star addresses internal searches only. Setting ON without it and then OFF with it must
    // leave external searches ON; the make modes below are checked in the same way.
    LKDFind("!AutoDownload=ON");
    LKDFind("!*AutoDownload=OFF");
    EXPECT_EQ(auto_download(kInternalSearch), kDownloadOff);
    EXPECT_EQ(auto_download(kExternalSearch), kDownloadOn);
    LKDFind("!MakeAlways+");
    LKDFind("!*Make");
    EXPECT_EQ(auto_make(kInternalSearch), kMakeWhenAttended);
    EXPECT_EQ(auto_make(kExternalSearch), kMakeAlwaysToMessages);
    LKDFind("!WaitPassMSG=33");
    EXPECT_EQ(wait_mode(), 33);
}

TEST_F(Requests, MalformedRequests) {
    const char* cases[] = {
        "?latex<$TEXMF",         // no '>'
        "?latex$TEXMF>",         // no '<'
        "?<$TEXMF>trailing",     // text after the expression
        "latex<tfm",             // search without '>'
        "cmr10",                 // search without either
        "",
    };
    for (const char* request : cases)
        EXPECT_STREQ(LKDFind(request), "[Invalid request format]") << request;
    // Longer than the request buffer: refused, not cut.
    std::string longest = "?<" + std::string(252, 'n') + ">";
    // A word without variables expands to itself. With "?<" and ">" around them, 252 letters make
    // a request of 255 characters, the longest accepted here; 253 letters make 256 and are
    // refused.
    EXPECT_EQ(std::string(LKDFind(longest.c_str())), std::string(252, 'n'));
    EXPECT_STREQ(LKDFind(("?<" + std::string(253, 'n') + ">").c_str()), "[Invalid request format]");
    // A name longer than the 128 characters a search keeps: refused, not cut.
    EXPECT_STREQ(LKDFind(("<tfm>" + std::string(129, 'n')).c_str()), "[Invalid request format]");
}

TEST_F(Requests, ExpansionForAnotherProgramRestoresTheName) {
    EXPECT_EQ(std::string(LKDFind("?<$TEXMF>")), root_ + "/tree");
    EXPECT_EQ(std::string(LKDFind("?latex<$TEXMF>")), root_ + "/latex-tree");
    // Repeats the first request: if the name "latex" were still in force after the request above,
    // this would give latex-tree.
    EXPECT_EQ(std::string(LKDFind("?<$TEXMF>")), root_ + "/tree");
    // Without a prefix of its own the message gets the program's name, directly followed by the
    // text, which shows that the name is restored for messages too.
    LKDMessage(nullptr, "after", 1);
    EXPECT_EQ(newest_message(), "lokadis_testsafter");
}

TEST_F(Requests, DoubleQuestionMarkJoinsElements) {
    EXPECT_EQ(std::string(LKDFind("?" "?<{$SELFAUTOPARENT/tree,$SELFAUTOPARENT/latex-tree,$SELFAUTOPARENT/none}>")),
              root_ + "/tree;" + root_ + "/latex-tree");
}

TEST_F(Requests, ExpansionLongerThanItsBufferIsRefused) {
    std::string long_value(3000, 'v');
    write_file(root_ + "/TEXMF.INI", std::string(kRequestsTexmfIni) + "[memory]\nBIG=" + long_value + "\n");
    // SetUp has already set up a store over the shorter INI, so it is set up again after BIG is
    // added.
    set_up_store_again();
    // The profile reader keeps 255 characters of a value; two references
    // to a long chain of them overflow the 4,096 bytes.
    std::string chain;
    for (int i = 0; i < 17; ++i)
        chain += "$BIG";
    // Sixteen references of four characters each give 16 * 255 = 4,080 bytes, which fit; the
    // seventeenth brings 4,335, over the 4,096. The request itself is only 71 characters long, so
    // its own length limit plays no part in the refusal.
    EXPECT_EQ(std::string(LKDFind(("?<" + chain.substr(0, 4 * 16) + ">").c_str())).size(), 255u * 16);
    EXPECT_STREQ(LKDFind(("?<" + chain + ">").c_str()), "[Invalid request format]");
}

TEST_F(Requests, SearchAndPurge) {
    EXPECT_STREQ(LKDFind("<tfm>fresh"), "[file not found]");
    write_file(root_ + "/tree/fresh.tfm", "x");
    EXPECT_STREQ(LKDFind("<tfm>fresh"), "[file not found]");  // cached absent
    // The leading star makes this a purge: it replies with a notice instead of a path, and only
    // the next plain search looks at the disk again and finds the file.
    EXPECT_STREQ(LKDFind("*<tfm>fresh"), "[LKD Cache has been recycled]");
    EXPECT_EQ(std::string(LKDFind("<tfm>fresh")), root_ + "/tree/fresh.tfm");
    EXPECT_STREQ(LKDFind("<nosuchtype-with-no-folder>x"), "[file not found]");
}

TEST_F(Requests, SearchOnBehalfOfAnotherProgramUsesItsSettings) {
    write_file(root_ + "/latex-tree/only.tfm", "x");
    // This miss is for the test's own program. It must not answer the latex search that follows,
    // and the path found for latex must not answer the last search, so answers are kept apart by
    // program.
    EXPECT_STREQ(LKDFind("<tfm>only"), "[file not found]");
    EXPECT_EQ(std::string(LKDFind("latex<tfm>only")), root_ + "/latex-tree/only.tfm");
    EXPECT_STREQ(LKDFind("<tfm>only"), "[file not found]");
}

TEST_F(Requests, FinishDropsTheCachedAnswers) {
    EXPECT_STREQ(LKDFind("<tfm>late"), "[file not found]");
    write_file(root_ + "/tree/late.tfm", "x");
    // The file was written after the miss, so the search below can find it only if the absent
    // answer was dropped. That search needs no other call to start the library again.
    EXPECT_STREQ(LKDFind("!Finish"), "[LKD is Finished NOW]");
    EXPECT_EQ(std::string(LKDFind("<tfm>late")), root_ + "/tree/late.tfm");
}

TEST_F(Requests, TraceReachesProcessesStartedLater) {
    // The first run shows that nothing is traced by default. The second is a new process that
    // never asked for tracing, so it can only have learned of the mode from what this process left
    // behind.
    run_lkdtool({"request", "<tfm>quiet"});
    EXPECT_FALSE(recent_message_holds("Search File: quiet.tfm"));
    EXPECT_STREQ(LKDFind("!Trace"), "[LKD trace mode switched ON]");
    auto after = run_lkdtool({"request", "<tfm>traced"});
    EXPECT_EQ(after.output, "[file not found]\n");
    EXPECT_TRUE(recent_message_holds("LKD-lkdtool: Search File: traced.tfm"));
}

TEST_F(Requests, UsageReportListsProgramsTypesAndCache) {
    // Only a.tfm exists, so the cache gets one path and one absent name, and the report counts
    // both.
    write_file(root_ + "/tree/a.tfm", "x");
    LKDFind("<tfm>a");
    LKDFind("<tfm>b");
    ::testing::internal::CaptureStdout();
    EXPECT_STREQ(LKDFind("!Usage"), "[Usage is printed]");
    std::string report = ::testing::internal::GetCapturedStdout();
    // The report must begin with this heading; the lines below are each looked for anywhere in the
    // text, so their order is not checked.
    EXPECT_EQ(report.rfind("\t\tThis Report is generated by Pellix LKD 9\n", 0), 0u) << report;
    for (std::string line : {"\tConfiguration files:\n\t\tCommon=`" + root_ + "/TEXMF.INI',\n",
                             std::string("1\tlokadis_tests (program)\n1.1\t   tfm (file type)\n\t   Search Path:\n"),
                             "\t      " + root_ + "/tree//\n\t   File Cache:\n",
                             "a -> " + root_ + "/tree/a.tfm\n", std::string("b -> NONE\n"),
                             std::string("Totally, 2 cached files.\n\nList of Installed TrueType Fonts:\n"
                                         "Totally, 0 fonts.\n")})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n---\n" << report;
}

}  // namespace
