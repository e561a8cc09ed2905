// The source texts pages are completed against: an editor's buffer is
// joined and scanned once and kept until it changes; a file on disk is
// read for each page.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_source_texts.h"
#include "dvi/preview/preview_state.h"
#include "ps/safe_mode.h"

namespace {

// The editor's buffers as the shell's hooks show them.
struct FakeBuffer {
    std::vector<std::string> lines;
    uint32_t edits = 1;
    size_t changed_from = 0;  // the first line changed since the count before
};
std::map<std::string, FakeBuffer> buffers;
// Other names of a buffer (the engine's "doc.tex" for the editor's
// "/work/doc.tex").
std::map<std::string, std::string> aliases;

std::map<std::string, FakeBuffer>::iterator find_buffer(const char* file)
{
    const auto alias = aliases.find(file);
    return buffers.find(alias == aliases.end() ? std::string(file) : alias->second);
}
int buffer_reads = 0;
std::vector<std::pair<uint32_t, size_t>> reads_since;  // each read's count and first line

bool fake_lines(const char* file, std::vector<std::string>* lines)
{
    auto found = find_buffer(file);
    if (found == buffers.end())
        return false;
    ++buffer_reads;
    *lines = found->second.lines;
    return true;
}

bool fake_version(const char* file, const void** buffer, uint32_t* edits)
{
    auto found = find_buffer(file);
    if (found == buffers.end())
        return false;
    *buffer = &found->second;
    *edits = found->second.edits;
    return true;
}

// As the editor's does: the lines at the end that are as kept are not
// handed over.
bool fake_lines_since(const char* file, uint32_t since, const std::vector<std::string>& kept, size_t* first,
                      std::vector<std::string>* lines, size_t* same_last)
{
    auto found = find_buffer(file);
    if (found == buffers.end())
        return false;
    const FakeBuffer& buffer = found->second;
    *first = std::min(buffer.changed_from, buffer.lines.size());
    reads_since.emplace_back(since, *first);
    size_t same = 0;
    while (*first + same < buffer.lines.size() && *first + same < kept.size() &&
           buffer.lines[buffer.lines.size() - 1 - same] == kept[kept.size() - 1 - same])
        ++same;
    *same_last = same;
    lines->assign(buffer.lines.begin() + static_cast<std::ptrdiff_t>(*first),
                  buffer.lines.end() - static_cast<std::ptrdiff_t>(same));
    return true;
}

class PreviewSourceTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Preview.shell;
        saved_document_ = Preview.document;
        // Files are named relative to no document here.
        Preview.document = nullptr;
        Preview.shell.source_lines = fake_lines;
        Preview.shell.source_version = fake_version;
        buffers.clear();
        aliases.clear();
        // The texts kept from a test before are of buffers gone since.
        DVI_Document document;
        Preview.document = &document;
        Preview_Prepare_Source_Text("");
        Preview.document = nullptr;
        buffer_reads = 0;
        reads_since.clear();
    }
    void TearDown() override
    {
        Preview.shell = saved_;
        Preview.document = saved_document_;
        buffers.clear();
    }
    // What a page drawn now sees of the file: its text, "" for none.
    static std::string page_text(const std::string& file)
    {
        const SourceTextLookup page = Page_Source_Texts();
        const SourceText* text = page(file);
        return text ? text->text : "";
    }

private:
    PreviewShellOps saved_;
    DVI_Document* saved_document_ = nullptr;
};

TEST_F(PreviewSourceTexts, ABufferIsReadAgainOnlyAfterItChanged)
{
    buffers["doc.tex"] = {{"where $x$", "is small"}, 7};
    EXPECT_EQ(page_text("doc.tex"), "where $x$\nis small\n");
    EXPECT_EQ(page_text("doc.tex"), "where $x$\nis small\n");
    EXPECT_EQ(buffer_reads, 1) << "a page of an unchanged buffer joins and scans nothing again";

    // A key typed between two paints.
    buffers["doc.tex"] = {{"where $xy$", "is small"}, 8};
    const SourceTextLookup after_edit = Page_Source_Texts();
    const SourceText* text = after_edit("doc.tex");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "where $xy$\nis small\n");
    EXPECT_EQ(text->lines[0], "where $xy$");
    ASSERT_EQ(text->math.size(), 1u);
    EXPECT_EQ(text->math[0].end, 9u) << "the formulas are those of the new text";

    // Another buffer of that name (the file closed and opened again) at
    // an edit count the old one had.
    buffers.erase("doc.tex");
    EXPECT_EQ(page_text("doc.tex"), "") << "no buffer and no file";
    buffers["doc.tex"] = {{"reopened"}, 8};
    EXPECT_EQ(page_text("doc.tex"), "reopened\n");

    buffers["empty.tex"] = {{}, 3};
    EXPECT_EQ(page_text("empty.tex"), "");
    EXPECT_EQ(page_text(""), "");
}

// After a key only the lines from the first changed one on are read, and
// the text is the one the new lines make.
TEST_F(PreviewSourceTexts, AnEditedBufferIsReadFromItsFirstChangedLine)
{
    Preview.shell.source_lines_since = fake_lines_since;
    buffers["edited.tex"] = {{"intro", "where $x$", "is small", "end"}, 7};
    EXPECT_EQ(page_text("edited.tex"), "intro\nwhere $x$\nis small\nend\n");
    EXPECT_EQ(buffer_reads, 1);

    buffers["edited.tex"] = {{"intro", "where $x", "is small$", "end"}, 9, 1};
    const SourceTextLookup after_edit = Page_Source_Texts();
    const SourceText* text = after_edit("edited.tex");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(buffer_reads, 1) << "the whole buffer is not read again";
    ASSERT_EQ(reads_since.size(), 1u);
    EXPECT_EQ(reads_since[0], std::make_pair(uint32_t{7}, size_t{1})) << "asked since the kept count";
    EXPECT_EQ(text->text, "intro\nwhere $x\nis small$\nend\n");
    ASSERT_EQ(text->math.size(), 1u);
    EXPECT_EQ(text->math[0].begin, 12u);
    EXPECT_EQ(text->math[0].end, 23u) << "the formula now runs to the next line";

    // Every line deleted: no text, and the next one is made afresh.
    buffers["edited.tex"] = {{}, 10, 0};
    EXPECT_EQ(page_text("edited.tex"), "");
    buffers["edited.tex"] = {{"again"}, 11, 0};
    EXPECT_EQ(page_text("edited.tex"), "again\n");
    EXPECT_EQ(buffer_reads, 2);

    // Another buffer of that name is read whole.
    buffers.erase("edited.tex");
    EXPECT_EQ(page_text("edited.tex"), "");
    buffers["edited.tex"] = {{"reopened"}, 12, 0};
    EXPECT_EQ(page_text("edited.tex"), "reopened\n");
    EXPECT_EQ(buffer_reads, 3);
}

// While idle the text of the buffer typed in is made ahead of the first
// page drawn after a key; the editor's name for it and the engine's lead
// to the one text, and a closed buffer's text is dropped.
TEST_F(PreviewSourceTexts, TheTextOfTheBufferTypedInIsMadeWhileIdle)
{
    Preview.shell.source_lines_since = fake_lines_since;
    DVI_Document document;
    Preview.document = &document;
    buffers["/work/doc.tex"] = {{"where $x$", "is small"}, 7};
    aliases["doc.tex"] = "/work/doc.tex";
    Preview_Prepare_Source_Text("/work/doc.tex");
    EXPECT_EQ(buffer_reads, 1);
    EXPECT_EQ(page_text("doc.tex"), "where $x$\nis small\n");
    EXPECT_EQ(buffer_reads, 1) << "the page found the text made while idle";

    buffers["/work/doc.tex"] = {{"where $x$", "is smaller"}, 9, 1};
    Preview_Prepare_Source_Text("/work/doc.tex");
    ASSERT_EQ(reads_since.size(), 1u) << "brought up to date from its changed line";
    EXPECT_EQ(page_text("doc.tex"), "where $x$\nis smaller\n");
    EXPECT_EQ(reads_since.size(), 1u);

    // Closed, and another buffer at its address with an edit count the
    // closed one had.
    buffers["/work/doc.tex"] = {{"closed"}, 9, 1};
    buffers.erase("/work/doc.tex");
    Preview_Prepare_Source_Text("/work/other.tex");
    buffers["/work/doc.tex"] = {{"another"}, 9, 1};
    EXPECT_EQ(page_text("doc.tex"), "another\n") << "the closed buffer's text was dropped";
    EXPECT_EQ(buffer_reads, 2);
}

TEST_F(PreviewSourceTexts, AFileNoBufferHoldsIsReadForEachPage)
{
    // In the document's folder: what a source special may have read.
    PS_SafeSetDocumentFolder(::testing::TempDir());
    const std::string path = ::testing::TempDir() + "preview_source_texts_" + std::to_string(getpid()) + ".tex";
    std::ofstream(path, std::ios::binary) << "first\r\nsecond\n";
    EXPECT_EQ(page_text(path), "first\nsecond\n");
    std::ofstream(path, std::ios::binary) << "changed by another program\n";
    EXPECT_EQ(page_text(path), "changed by another program\n");
    std::remove(path.c_str());
    EXPECT_EQ(buffer_reads, 0);
    PS_SafeSetDocumentFolder("");
}

// A source special names any file it likes: the preview reads it from
// disk only within the document's reach, never the user's other files.
TEST_F(PreviewSourceTexts, AFileOutsideTheDocumentsReachIsNotRead)
{
    const std::string home = std::getenv("HOME");
    const std::string folder = home + "/paper", secret = home + "/.ssh";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(secret);
    std::ofstream(folder + "/paper.tex") << "the paper\n";
    std::ofstream(secret + "/id_rsa") << "private key\n";
    PS_SafeSetDocumentFolder(folder);
    EXPECT_EQ(page_text(folder + "/paper.tex"), "the paper\n");
    EXPECT_EQ(page_text(secret + "/id_rsa"), "");
    EXPECT_EQ(page_text(folder + "/../.ssh/id_rsa"), "");
    PS_SafeSetDocumentFolder("");
}

}  // namespace
