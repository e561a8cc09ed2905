/*
 * Fills the driver table with recording drivers and checks how a device name leads to a driver,
 * how selecting one attaches it, and how integer parameters reach a driver's own table. The
 * fixture owns the driver records and the table holds their addresses, so the slots are emptied
 * before the fixture goes. Error reports are caught in a file-level vector through a sink that is
 * swapped in by SetUp and put back by TearDown. Two tests without the fixture check initial
 * parameter values and the recorder's text.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/report.h"
#include "graphics/tests/recording_driver.h"

namespace {

std::vector<std::string> driver_reports;
// The two parts are joined so that tests can compare a report as one string; a null part counts as
// empty.
int capture_driver_report(const char* text, const char* suffix) {
    driver_reports.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

// The null ends the list, and a name's position in it is the index Driver_Find gives: Printer is
// 1. Win32 and WXGC share this list, so slot order decides between them.
const char* const SCREEN_DEVICES[] = {"Display", "Printer", nullptr};
const char* const WRITER_DEVICES[] = {"PDF", "SVG", nullptr};

// SetParam and GetParam take no table, so these wrappers bind the PDFWrite one.
int pdf_set(const char* name, int value) { return DriverParam_Set(PDFWrite_Params, name, value); }
int pdf_get(const char* name, int* value) { return DriverParam_Get(PDFWrite_Params, name, value); }

// Records named like the real drivers in their slots.
class DriverTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_reports.clear();
        old_sink = Graphics_SetReportSink(capture_driver_report);
        win32 = RecordingDriver_Make("Win32", SCREEN_DEVICES);
        wxgc = RecordingDriver_Make("WXGC", SCREEN_DEVICES);
        pdf = RecordingDriver_Make("PDFWrite", WRITER_DEVICES);
        pdf.SetParam = pdf_set;
        pdf.GetParam = pdf_get;
        Driver_Install(DRIVER_SLOT_WIN32, &win32);
        Driver_Install(DRIVER_SLOT_WXGC, &wxgc);
        Driver_Install(DRIVER_SLOT_PDFWRITE, &pdf);
        // Cleared last, so that a test compares only what its own calls log.
        RecordingDriver_Clear();
    }
    void TearDown() override {
        for (int slot = 0; slot < DRIVER_SLOTS; ++slot) Driver_Install(static_cast<DriverSlot>(slot), nullptr);
        Graphics_SetReportSink(old_sink);
    }
    GraphicsReportSink old_sink = nullptr;
    DeviceDriver win32{}, wxgc{}, pdf{};
};

TEST_F(DriverTableTest, LookupByDeviceNameIgnoresCase) {
    int index = -1;
    EXPECT_EQ(Driver_Find("printer", &index), &win32);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Driver_Find("svg", &index), &pdf);
    EXPECT_EQ(index, 1);
    // WXGC names a driver but is in no device list, so it is not found and gives the one report.
    EXPECT_EQ(Driver_Find("WXGC", &index), nullptr);
    ASSERT_EQ(driver_reports.size(), 1u);
    EXPECT_EQ(driver_reports[0], "ERROR: Not found driver for device: WXGC");
}

TEST_F(DriverTableTest, EmptySlotsAreSkipped) {
    Driver_Install(DRIVER_SLOT_WIN32, nullptr);
    EXPECT_EQ(Driver_Find("Display", nullptr), &wxgc);
    // The entry past the last slot is null and ends the table.
    EXPECT_EQ(DriverTable[DRIVER_SLOTS], nullptr);
}

TEST_F(DriverTableTest, NameOnlyForTableMembers) {
    EXPECT_STREQ(Driver_Name(&pdf), "PDFWrite");
    DeviceDriver stranger = RecordingDriver_Make("Stranger");
    EXPECT_EQ(Driver_Name(&stranger), nullptr);
    EXPECT_EQ(Driver_Name(nullptr), nullptr);
}

TEST_F(DriverTableTest, SelectionSetsTheDeviceAndAttaches) {
    // The device takes the spelling of the driver's own list, SVG, not that of the request. No
    // context is attached here, whereas Driver_SelectDisplay passes on the one it is given.
    EXPECT_EQ(Driver_SelectByName("svg"), &pdf);
    EXPECT_STREQ(pdf.current_device, "SVG");
    int context = 0;
    EXPECT_EQ(Driver_SelectDisplay(&context), &win32);
    EXPECT_STREQ(win32.current_device, "Display");
    EXPECT_EQ(RecordingDriver_Text(), "Attach none\nAttach context");
}

TEST_F(DriverTableTest, DeviceParametersReachTheDriversTable) {
    EXPECT_EQ(setdevparam("pdf", "PDF_Compression", 3), 1);
    EXPECT_EQ(PDFWrite_Settings.PDF_Compression, 3);
    int value = 0;
    EXPECT_EQ(getdevparam("PDF", "pdf_compression", &value), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(setdevparam("pdf", "NoSuchParameter", 1), 0);
    EXPECT_EQ(setdevparam("plotter", "Clip", 1), 0);
    EXPECT_EQ(driver_reports.back(), "ERROR: setdevparam can't find driver for device plotter");
    EXPECT_EQ(getdevparam("plotter", "Clip", &value), 0);
    EXPECT_EQ(driver_reports.back(), "ERROR: getdevparam can't find driver for device plotter");
    // The settings outlive the test and would stay at 3, while TablesHoldTheInitialValues expects
    // 9.
    PDFWrite_Settings = PDFWriteSettings{};
}

TEST(DriverParams, TablesHoldTheInitialValues) {
    struct Row {
        const DriverParam* table;
        const char* name;
        int value;
    };
    const Row rows[] = {{Win32_Params, "Clip", 1},         {Win32_Params, "MaxChars", 4},
                        {Win32_Params, "Graph_Warn", 1},   {Win32_Params, "PrintSetup", 0},
                        {WXGC_Params, "Antialiasing", 1},  {PDFWrite_Params, "PDF_Compression", 9},
                        {PDFWrite_Params, "PDF_CMYKOutput", 1}, {PDFWrite_Params, "AllFlags", 0}};
    for (const Row& r : rows) {
        // No row expects -99, so a lookup that succeeds without storing a value is noticed.
        int value = -99;
        ASSERT_EQ(DriverParam_Get(r.table, r.name, &value), 1) << r.name;
        EXPECT_EQ(value, r.value) << r.name;
    }
    int value;
    EXPECT_EQ(DriverParam_Get(WXGC_Params, "Clip", &value), 0);
}

TEST(RecordingDriver, LogsEveryProcedureInReadableText) {
    DeviceDriver d = RecordingDriver_Make();
    RecordingDriver_Clear();
    // Only the first Clip call counts the third element; Stroke and Fill pass 2 and must stop
    // before it.
    const PathElement path[] = {{PATH_MOVETO, 0, 0}, {PATH_LINETO, 100, 0.5f}, {PATH_CLIP_EVENODD, 0, 0}};
    int origin[2] = {3, 4};
    d.StartDoc("out.pdf", 2);
    d.BeginPage(1, 1.5f, origin);
    d.SetColor(0x0080ff);
    d.Stroke(path, 2);
    d.Fill(path, 2, 6);
    d.Clip(path, 3, 0);
    d.Clip(nullptr, 0, 0);
    d.TextOut(1, 2, "Hi", 2, 10, 0);
    d.Emphasize(0);
    d.EndPage();
    d.EndDoc();
    EXPECT_EQ(RecordingDriver_Text(),
              "StartDoc out.pdf 2\n"
              "BeginPage 1 1.5 origin 3 4\n"
              "SetColor 0x0080ff\n"
              "Stroke 2: m 0 0 l 100 0.5\n"
              "Fill 2 rule 6: m 0 0 l 100 0.5\n"
              "Clip 3 rule 0: m 0 0 l 100 0.5 clip6\n"
              "Clip 0 rule 0\n"
              "TextOut 1 2 (Hi) 10 0\n"
              "Emphasize 0x000000\n"
              "EndPage\n"
              "EndDoc");
}

}  // namespace
