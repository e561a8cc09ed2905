// Reader of a Compact Font Format table (Adobe Technical Note #5176):
// header, INDEXes, Top and Private DICTs and the charset, enough to name
// the glyphs of an OpenType font whose post table has no names.
//
// Every offset and count comes from the file: reads stay inside the
// table, and a structure that runs past its end stops the scan (result 0)
// instead of being read from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PSDict;

constexpr int CFF_STANDARD_STRINGS = 391;
constexpr int CFF_ISOADOBE_GLYPHS = 229;
constexpr int CFF_EXPERT_GLYPHS = 166;
constexpr int CFF_EXPERT_SUBSET_GLYPHS = 87;
extern const char* const CffStandardStrings[CFF_STANDARD_STRINGS];
extern const uint16_t CffExpertCharset[CFF_EXPERT_GLYPHS];
extern const uint16_t CffExpertSubsetCharset[CFF_EXPERT_SUBSET_GLYPHS];

// End mark behind the values of a delta-coded array of the Private DICT.
constexpr int32_t CFF_ARRAY_END = 12345;
constexpr int CFF_ARRAY_VALUES = 31;
// Operands the DICT parser keeps at once (the format's limit is 48).
constexpr int CFF_DICT_OPERANDS = 48;
constexpr int CFF_STRING_BUFFER = 1024;

// An INDEX as read: entry i spans dataBase + offsets[i] up to
// dataBase + offsets[i + 1] (offsets are 1-based, so dataBase is the
// position of the byte before the data).
struct CffIndex {
    uint32_t count = 0;
    uint32_t dataBase = 0;
    std::vector<uint32_t> offsets;
};

struct CffFontRecord {
    std::string name;
    // Top DICT: SIDs.
    int32_t version, Notice, Copyright, FullName, FamilyName, Weight, SyntheticBase, PostScript, BaseFontName;
    // Top DICT: numbers.
    int32_t isFixedPitch, PaintType, CharstringType, UniqueID;
    float ItalicAngle, UnderlinePosition, UnderlineThickness, StrokeWidth;
    float FontMatrix[6];
    float FontBBox[4];
    int32_t XUID[4];
    // Top DICT: offsets.
    int32_t charsetOffset, EncodingOffset, CharStringsOffset, PrivateOffset, PrivateSize;
    // Private DICT: delta arrays with the end mark behind the values.
    int32_t BlueValues[CFF_ARRAY_VALUES + 1], OtherBlues[CFF_ARRAY_VALUES + 1];
    int32_t FamilyBlues[CFF_ARRAY_VALUES + 1], FamilyOtherBlues[CFF_ARRAY_VALUES + 1];
    int32_t StemSnapH[CFF_ARRAY_VALUES + 1], StemSnapV[CFF_ARRAY_VALUES + 1];
    // Private DICT: numbers.
    float BlueScale, BlueShift, BlueFuzz, StdHW, StdVW, ForceBoldThreshold, ExpansionFactor;
    float defaultWidthX, nominalWidthX;
    int32_t ForceBold, lenIV, LanguageGroup, initialRandomSeed, SubrsOffset;
    // Parts.
    CffIndex charStrings;
    bool hasLocalSubrs;
    CffIndex localSubrs;
    std::vector<uint16_t> charset;  // one SID per glyph; glyph 0 is .notdef
};

struct CffReader {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;
    bool overrun = false;  // a structure ran past the end of the table
    uint8_t major = 0, minor = 0, headerSize = 0, offsetSize = 0;
    CffIndex names, topDicts, strings, globalSubrs;
    int32_t fontCount = 0;
    std::vector<CffFontRecord> fonts;
};

// Parses the table: 1, or 0 when it is cut or malformed (the message
// names the structure).
int CFF_Scan(CffReader* reader, const uint8_t* bytes, uint32_t size);
// Reads an INDEX at the read position and moves past its data. Sets
// overrun (and gives an empty INDEX) when it does not fit in the table.
CffIndex CFF_ScanIndex(CffReader* reader, const char* label);
// mode 0: Top DICT (Top defaults first); mode 1: Private DICT.
void CFF_ScanDict(const uint8_t* bytes, uint32_t length, CffFontRecord* font, int mode);
// The text of a SID: a standard string, or a String INDEX entry copied
// into one buffer valid until the next call; "Unknown" past the INDEX.
const char* CFF_String(const CffReader* reader, int32_t sid);

// Bytes of INDEX entry i (i < count), none when the INDEX does not hold it.
const uint8_t* CFF_IndexEntry(const CffReader* reader, const CffIndex& index, uint32_t i, uint32_t* length);

// Name ids of the glyphs of the table's first font: glyph i of glyphCount
// gets the name its charset SID gives, or "Unknown" past the CharStrings.
// 1, or 0 when the table cannot be read.
int CFF_LoadGlyphNames(const uint8_t* table, uint32_t size, int32_t glyphCount, std::vector<int32_t>* nameIds);
// The same names as an array of literal names under "Post" in dict.
int CFF_LoadPostArray(const uint8_t* table, uint32_t size, int32_t glyphCount, PSDict* dict);
