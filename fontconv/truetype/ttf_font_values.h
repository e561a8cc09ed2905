// The table directory of a font file and the values the metric loaders
// keep from head, maxp, hhea and OS/2.
#pragma once

#include <cstdint>

#include "fontconv/truetype/ttf_source.h"

struct TTFTableRef {
    bool present = false;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct TTFDirectory {
    TTFTableRef maxp, hhea, post, cmap, hmtx, head, cff, os2, name;
};

struct TTFFontValues {
    uint32_t unitsPerEm = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint32_t macStyle = 0;
    uint32_t numGlyphs = 0;
    uint32_t numberOfHMetrics = 0;
    uint32_t weightClass = 0, widthClass = 0, fsType = 0, fsSelection = 0;
    uint8_t panose[10] = {};
    uint8_t unicodeRange[16] = {};
    uint8_t codePageRange[8] = {};
};

// Reads the directory at the start of the file; false when it is cut.
bool TTF_ReadDirectory(TTFSource* source, TTFDirectory* directory);
// A table the request cannot do without: false after "ERROR: Missing
// `tag' table in " and the file name when it is absent.
bool TTF_Require(const TTFTableRef& table, const char* tag, const TTFSource& source);

// Each reader seeks to its table and warns about an unexpected version;
// an absent table leaves the values as they are.
void TTF_ReadHead(TTFSource* source, const TTFTableRef& table, TTFFontValues* values);
void TTF_ReadMaxp(TTFSource* source, const TTFTableRef& table, TTFFontValues* values);
void TTF_ReadHhea(TTFSource* source, const TTFTableRef& table, TTFFontValues* values);
void TTF_ReadOS2(TTFSource* source, const TTFTableRef& table, TTFFontValues* values);
