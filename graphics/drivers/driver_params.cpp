/*
 * Ties parameter names to plain integers: each table row points at a member of a global settings
 * record. Setting and getting both go through one search, so a value written by name is at once
 * what code reading the record sees.
 */
#include "graphics/drivers/driver_params.h"

#include <strings.h>

Win32Settings Win32_Settings;
WXGCSettings WXGC_Settings;
PDFWriteSettings PDFWrite_Settings;

// A new parameter needs a member in the record and a row here above the null one, which ends the
// search.
DriverParam Win32_Params[] = {
    {"Clip", &Win32_Settings.Clip},
    {"TextOutMode", &Win32_Settings.TextOutMode},
    {"Graph_NT", &Win32_Settings.Graph_NT},
    {"Graph_Warn", &Win32_Settings.Graph_Warn},
    {"MaxChars", &Win32_Settings.MaxChars},
    {"Print_via_Bitmap", &Win32_Settings.Print_via_Bitmap},
    {"Print_Mirror", &Win32_Settings.Print_Mirror},
    {"Print_Negative", &Win32_Settings.Print_Negative},
    {"FromPage", &Win32_Settings.FromPage},
    {"ToPage", &Win32_Settings.ToPage},
    {"PrintSetup", &Win32_Settings.PrintSetup},
    {nullptr, nullptr},
};

DriverParam WXGC_Params[] = {
    {"Antialiasing", &WXGC_Settings.Antialiasing},
    {nullptr, nullptr},
};

DriverParam PDFWrite_Params[] = {
    {"AllFlags", &PDFWrite_Settings.AllFlags},
    {"PDF_Compression", &PDFWrite_Settings.PDF_Compression},
    {"Embed_Fonts", &PDFWrite_Settings.Embed_Fonts},
    {"PDF_CompressFonts", &PDFWrite_Settings.PDF_CompressFonts},
    {"Always_RecomputeCS", &PDFWrite_Settings.Always_RecomputeCS},
    {"PDF_MirrorImage", &PDFWrite_Settings.PDF_MirrorImage},
    {"PDF_NegativeImage", &PDFWrite_Settings.PDF_NegativeImage},
    {"Generate_Cmaps", &PDFWrite_Settings.Generate_Cmaps},
    {"PDF_CMYKOutput", &PDFWrite_Settings.PDF_CMYKOutput},
    {"PDF_EmbedStdFonts", &PDFWrite_Settings.PDF_EmbedStdFonts},
    {nullptr, nullptr},
};

// Walks the rows in order and returns the first match, so "maxchars" finds MaxChars. A null table
// or name counts as not found.
int* DriverParam_Find(const DriverParam* table, const char* name) {
    if (!table || !name) return nullptr;
    for (const DriverParam* row = table; row->name; ++row)
        if (strcasecmp(row->name, name) == 0) return row->variable;
    return nullptr;
}

// The value is stored as it comes, with no range check.
int DriverParam_Set(const DriverParam* table, const char* name, int value) {
    int* variable = DriverParam_Find(table, name);
    if (!variable) return 0;
    *variable = value;
    return 1;
}

// For an unknown name *value is left untouched, so the caller must test the result before using
// it.
int DriverParam_Get(const DriverParam* table, const char* name, int* value) {
    int* variable = DriverParam_Find(table, name);
    if (!variable) return 0;
    *value = *variable;
    return 1;
}
