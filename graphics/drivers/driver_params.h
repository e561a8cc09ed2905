// The drivers' named integer parameters (setdevparam / getdevparam).
//
// Each driver has a null-terminated table of {name, variable}; the
// variables are program-wide so that the code that reads them (the page
// painter, the printer job, the writer) needs no driver at hand.
#pragma once

struct DriverParam {
    const char* name;
    int* variable;
};

struct Win32Settings {
    int Clip = 1;
    int TextOutMode = 1;
    int Graph_NT = 0;
    int Graph_Warn = 1;
    int MaxChars = 4;
    int Print_via_Bitmap = 0;
    int Print_Mirror = 0;
    int Print_Negative = 0;
    int FromPage = 0;
    int ToPage = 0;
    int PrintSetup = 0;
};

struct WXGCSettings {
    int Antialiasing = 1;
};

struct PDFWriteSettings {
    int AllFlags = 0;
    int PDF_Compression = 9;
    int Embed_Fonts = 1;
    int PDF_CompressFonts = 0;
    int Always_RecomputeCS = 0;
    int PDF_MirrorImage = 1;
    int PDF_NegativeImage = 1;
    int Generate_Cmaps = 0;
    int PDF_CMYKOutput = 1;
    int PDF_EmbedStdFonts = 0;
};

extern Win32Settings Win32_Settings;
extern WXGCSettings WXGC_Settings;
extern PDFWriteSettings PDFWrite_Settings;

extern DriverParam Win32_Params[];
extern DriverParam WXGC_Params[];
extern DriverParam PDFWrite_Params[];

// The variable of a parameter, names compared without regard to case;
// none when the table has no such name.
int* DriverParam_Find(const DriverParam* table, const char* name);
// 1 after storing / reading the value, 0 for an unknown name.
int DriverParam_Set(const DriverParam* table, const char* name, int value);
int DriverParam_Get(const DriverParam* table, const char* name, int* value);
