/*
 * Registers font files with fontconfig for this process and checks whether a face can be had as
 * asked. Paths that were added are kept in a list, from which removal registers the remaining ones
 * again. The check has two stages: it lists the family's faces, and only when one has the weight
 * and slant does it ask fontconfig's matcher and compare the answer with the request. Both stages
 * read a face through the same helper, so their weights are on one scale.
 */
#include "fontconv/convert/font_resources.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/drivers/gdi/text.h"
#include "lokadis/lokadis.h"
#include "ps/message.h"

namespace {

// One entry for each successful add: a path added twice stands here twice and takes two removals.
std::vector<std::string> added;

// The weight is on the OpenType scale, 400 regular and 700 bold, as callers give it.
struct FaceStyle {
    std::string family;
    int weight = 400;
    bool italic = false;
};

// The family string belongs to the pattern; it is copied here, so the result stays good after the
// pattern is destroyed.
FaceStyle StyleOf(FcPattern* face) {
    FaceStyle style;
    FcChar8* family = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) style.family = reinterpret_cast<char*>(family);
    // These stay in force when the face lacks the field, so it then counts as regular and upright.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    style.weight = FcWeightToOpenType(weight);
    // Oblique counts as italic too.
    style.italic = slant != FC_SLANT_ROMAN;
    return style;
}

void Post(const char* text, const char* detail) {
    LKDMessage(nullptr, (std::string(text) + detail).c_str(), 2);
}

// Gives "Name/700/1/0" for a bold italic request with character set 0; text past 199 characters is
// cut.
std::string Describe(const std::string& face, int weight, int italic, int charset) {
    char text[200];
    std::snprintf(text, sizeof text, "%s/%d/%d/%d", face.c_str(), weight, italic, charset);
    return text;
}

// Every face of the family; true when one has the weight and slant asked.
bool EnumerateFaces(const std::string& faceName, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    // Just the fields StyleOf reads; fontconfig lists faces that agree in all of them once.
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, fields);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    bool found = false;
    // The loop goes on after a hit, because each face is also reported in a message.
    for (int i = 0; faces && i < faces->nfont; ++i) {
        FaceStyle style = StyleOf(faces->fonts[i]);
        char text[256];
        std::snprintf(text, sizeof text, "Font %s weight=%d, Italic=%d, CharSet=%d, Type=%d", style.family.c_str(),
                      style.weight, style.italic ? 1 : 0, 0, 4);
        Post("INFO: EnumFontsProc ", text);
        if (strcasecmp(style.family.c_str(), faceName.c_str()) == 0 && style.weight == weight && style.italic == italic)
            found = true;
    }
    if (faces) FcFontSetDestroy(faces);
    return found;
}

// What the font mapper gives for the request.
int CompareSelected(const std::string& faceName, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // rules, then the defaults for fields still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        Post("WARNING: Failed CreateFontIndirect for ", Describe(faceName, weight, italic, 0).c_str());
        return SYSFONT_OTHER_FACE;
    }
    FaceStyle style = StyleOf(match);
    FcPatternDestroy(match);
    // The matcher answers with its nearest font even when the family is unknown, so the name must
    // be compared. Weight and slant of another family are not looked at.
    if (strcasecmp(style.family.substr(0, 64).c_str(), faceName.c_str()) != 0) return SYSFONT_OTHER_FACE;
    int flags = 0;
    // The flags add up: bold italic asked and regular upright given makes 2 + 4 = 6.
    if (style.weight != weight) flags |= SYSFONT_OTHER_WEIGHT;
    if (style.italic != italic) flags |= SYSFONT_OTHER_ITALIC;
    return flags;
}

}  // namespace

bool FontResource_Add(const std::string& path) {
    // The result is the number of faces taken; a file that gave none is not recorded.
    if (pellix::gdi::AddFontResource(path) <= 0) return false;
    added.push_back(path);
    return true;
}

bool FontResource_Remove(const std::string& path) {
    auto found = std::find(added.begin(), added.end(), path);
    if (found == added.end()) return false;
    // Erased before the loop, so that the loop registers only the files that remain.
    added.erase(found);
    FcConfigAppFontClear(nullptr);
    for (const std::string& other : added)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(other.c_str()));
    return true;
}

int CheckSystemFont(const std::string& faceName, int weight, int italic, int charset) {
    Post("INFO: checksysfont ", faceName.c_str());
    // A family without the wanted style gives SYSFONT_NOT_FOUND alone, and the matcher is not
    // asked. The character set only appears in the message.
    int flags = EnumerateFaces(faceName, weight, italic != 0) ? CompareSelected(faceName, weight, italic != 0)
                                                              : SYSFONT_NOT_FOUND;
    char result[32];
    if (flags == 0) std::snprintf(result, sizeof result, " - OK");
    else std::snprintf(result, sizeof result, " - REQUIRED(%d)", flags);
    PS_Message("Checking System font: ", (Describe(faceName, weight, italic, charset) + result).c_str());
    Post("INFO: checksysfont ", "End");
    return flags;
}
