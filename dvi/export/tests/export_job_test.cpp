// The job loop against a recording device: which pages it draws between
// StartDoc and EndDoc, the flags it hands over, the range a printer
// gives, and the refusals that keep one job at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvibuf.h"
#include "dvi/export/export_job.h"
#include "dvi/preview/preview_state.h"
#include "dvi/tests/dvi_builder.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/tests/graphics_kernel.h"

namespace {

// App_Export is asked for "Job" unless a test names another device; the null pointer ends the
// list.
const char* const kJobDevices[] = {"Job", nullptr};

// Reduces the recorder's log to the lines that start with one of five kinds, in their logged
// order. Whatever else the driver records is dropped, so the tests compare the course of a job and
// not how its pages are drawn.
std::vector<std::string> job_calls() {
    std::vector<std::string> calls;
    for (const std::string& line : RecordingDriver_Log())
        for (const char* kind : {"SetParam", "GetParam", "StartDoc", "BeginPage", "EndDoc"})
            if (line.rfind(kind, 0) == 0) calls.push_back(line);
    return calls;
}

struct Box {
    std::string text, caption;
};
// record_box gets no context to store into, so the boxes gather here and SetUp empties them for
// each test.
std::vector<Box> boxes;
void record_box(const char* text, const char* caption) { boxes.push_back({text, caption}); }

class ExportJobTest : public gtest_graphics::GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        // Pages numbered i, 1, 2, 3.
        DviBuilder dvi;
        dvi.preamble();
        // Place and number differ only at the front: place 0 has \count0 -1, while places 1 to 3
        // have the numbers 1 to 3. The pages are empty.
        for (int32_t count0 : {-1, 1, 2, 3}) dvi.bop(count0).eop();
        dvi.postamble();
        path_ = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/job.dvi";
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dvi.bytes.data(), 1, dvi.bytes.size(), f);
        std::fclose(f);
        Preview.document = Open_DVI_Document(path_, nullptr);
        Preview.slide.scale = 2;
        Preview.slide.zoom = 1;
        ASSERT_NE(Preview.document, nullptr);
        recorder = RecordingDriver_Make("Recorder", kJobDevices);
        // The slot's former driver is kept, for TearDown to put back.
        previous_ = Driver_Install(DRIVER_SLOT_WXGC, &recorder);
        // A job is refused while a driver is current, so each test starts with none.
        PS_GState.driver = nullptr;
        // Cleared last, so that nothing logged during the set-up counts as a call of the job.
        RecordingDriver_Clear();
        boxes.clear();
        Export_Hooks = {};
        Export_Hooks.message_box = record_box;
    }
    void TearDown() override {
        Driver_Install(DRIVER_SLOT_WXGC, previous_);
        Export_Hooks = {};
        // Preview lets go of the document before the cache is emptied, so it doesn't point at one
        // the cache has dropped.
        Preview.document = nullptr;
        DVI_Document_Cache_Clear();
        std::remove(path_.c_str());
        GraphicsKernel::TearDown();
    }

    static ExportJob job(int from, int to, int flags, const char* device = "Job") {
        ExportJob j;
        j.from_page = from;
        j.to_page = to;
        j.flags = flags;
        j.device = device;
        j.path = "out.pdf";
        return j;
    }

    std::string path_;
    DeviceDriver* previous_ = nullptr;
};

TEST_F(ExportJobTest, DrawsThePagesOfTheRangeBetweenStartAndEnd) {
    // Flags 0x109 reach the device in decimal, 256 + 8 + 1 = 265. BeginPage counts places from 0,
    // so the numbers 1 to 2 give places 0, 1 and 2.
    ASSERT_EQ(App_Export(job(1, 2, 0x109)), 1);
    // \count0 -1 is page i, taken by its absolute value.
    EXPECT_EQ(job_calls(), (std::vector<std::string>{"SetParam AllFlags 265", "StartDoc out.pdf 4", "BeginPage 0 1",
                                                     "BeginPage 1 1", "BeginPage 2 1", "EndDoc"}));
    EXPECT_FALSE(Export_Running());
    EXPECT_EQ(PS_GState.driver, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExportJobTest, BitThirteenNumbersThePagesByPlaceForThisJobOnly) {
    // Places 3 to 4 counted from 1 are 2 and 3 counted from 0; by number the same range would give
    // place 3 alone. Bit 13 adds 8192 to 265, hence 8457.
    ASSERT_EQ(App_Export(job(3, 4, 0x109 | EXPORT_FLAG_PHYSICAL)), 1);
    EXPECT_EQ(job_calls(), (std::vector<std::string>{"SetParam AllFlags 8457", "StartDoc out.pdf 4", "BeginPage 2 1",
                                                     "BeginPage 3 1", "EndDoc"}));
    // The job's flag sets this global numbering, which must be back to false for the next job.
    EXPECT_FALSE(Export_PhysicalNumbering);
}

TEST_F(ExportJobTest, APrintJobTakesItsRangeFromTheDevice) {
    setdevparam("Job", "FromPage", 3);
    setdevparam("Job", "ToPage", 3);
    // Drops what the two settings above logged, leaving only the job's own calls.
    RecordingDriver_Clear();
    // With the range 0 to 0 and no flags, the device is asked for its pages, and only after
    // StartDoc. Its answer, 3 to 3, is taken by number.
    ASSERT_EQ(App_Export(job(0, 0, 0)), 1);
    EXPECT_EQ(job_calls(), (std::vector<std::string>{"StartDoc out.pdf 4", "GetParam FromPage", "GetParam ToPage",
                                                     "BeginPage 3 1", "EndDoc"}));
}

// After an edit the engine stops at the page typed on: an export or a
// print lets it typeset the rest of the document before the job counts
// the pages, so that "all pages" are all of them.
TEST_F(ExportJobTest, AnEngineDocumentIsTypesetToItsEndFirst) {
    // Static, because the callback below captures nothing; the values are therefore set anew on
    // each run.
    static DVIBUF engine_buffer{};
    static int asked_for = 0;
    static bool pages_counted_after = false;
    engine_buffer.more_pages = 1;
    asked_for = 0;
    pages_counted_after = false;
    DVI_EngineLink engine;
    engine.buffer = &engine_buffer;
    engine.continue_to = [](DVI_Document*, int page) {
        asked_for = page;
        engine_buffer.more_pages = 0;
        // An empty list here means that neither the flags nor StartDoc had reached the device yet.
        pages_counted_after = job_calls().empty();
    };
    Preview.document->engine = &engine;
    // The upper end lies far past the document and is cut to its four pages.
    ASSERT_EQ(App_Export(job(1, 0x7FFFFFFF, 0x109 | EXPORT_FLAG_PHYSICAL)), 1);
    Preview.document->engine = nullptr;
    EXPECT_EQ(asked_for, -1) << "the engine was asked for the document's end";
    EXPECT_TRUE(pages_counted_after) << "before the job started";
    EXPECT_EQ(job_calls(), (std::vector<std::string>{"SetParam AllFlags 8457", "StartDoc out.pdf 4", "BeginPage 0 1",
                                                     "BeginPage 1 1", "BeginPage 2 1", "BeginPage 3 1", "EndDoc"}));
}

TEST_F(ExportJobTest, AMissingDeviceEndsTheJobWithItsBox) {
    EXPECT_EQ(App_Export(job(1, 2, 0, "Plotter")), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Plotter");
    EXPECT_EQ(boxes[0].caption, "Can't find output device");
    EXPECT_FALSE(Export_Running());
}

TEST_F(ExportJobTest, NoJobStartsWhileAnotherDrawingOrJobRuns) {
    // Another drawing holds the driver.
    DeviceDriver other = RecordingDriver_Make("Other");
    // The other driver is in no slot; being the current one is enough to have the job refused.
    PS_GState.driver = &other;
    EXPECT_EQ(App_Export(job(1, 3, 0)), 0);
    EXPECT_TRUE(job_calls().empty());
    PS_GState.driver = nullptr;

    // A second export asked for while the first draws its pages.
    static std::vector<int> nested_results;
    static std::vector<bool> running_inside;
    nested_results.clear();
    running_inside.clear();
    // Runs in the middle of the first job, so this App_Export is a nested call that must return 0
    // without disturbing the outer one.
    Export_Hooks.progress_message = [](const char*, int) {
        running_inside.push_back(Export_Running());
        ExportJob second;
        second.from_page = 1;
        second.to_page = 1;
        second.device = "Job";
        second.path = "second.pdf";
        nested_results.push_back(App_Export(second));
    };
    ASSERT_EQ(App_Export(job(1, 1, 0)), 1);
    // Without this check the loops below would pass even if the hook had never run.
    ASSERT_FALSE(nested_results.empty());
    for (int result : nested_results) EXPECT_EQ(result, 0);
    for (bool running : running_inside) EXPECT_TRUE(running);
    // The refusal has to come before the second job's path gets to the device.
    for (const std::string& call : job_calls()) EXPECT_EQ(call.find("second.pdf"), std::string::npos) << call;
    EXPECT_FALSE(Export_Running());
}

TEST_F(ExportJobTest, NothingWithoutADocument) {
    Preview.document = nullptr;
    EXPECT_EQ(App_Export(job(1, 1, 0)), 0);
    EXPECT_TRUE(job_calls().empty());
}

}  // namespace
