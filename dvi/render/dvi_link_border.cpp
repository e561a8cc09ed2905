/*
 * Runs the keys of a link as document content on an emptied operand stack, inside a save level,
 * and checks the name and value pairs they leave there. What passes is kept as plain numbers in
 * the border, and the annotation's entries are later built from those numbers alone. A refusal at
 * whatever step resets the border to its defaults, so a caller does not see a half-filled one.
 */
#include "dvi/render/dvi_link_border.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dvi/dvi_message.h"
#include "ps/kept_stacks.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/save.h"

namespace {

constexpr double MAX_BORDER_WIDTH = 10000;

// Takes an integer or a real; infinities and NaN are refused, since clamping would let a NaN
// through.
bool number(const PSObject& o, double* value)
{
    if (PS_typeof(o) == PS_INTEGER)
        *value = o.value.integer;
    else if (PS_typeof(o) == PS_REAL)
        *value = o.value.real;
    else
        return false;
    return std::isfinite(*value);
}

bool is_name(const PSObject& o, const char* text)
{
    return PS_typeof(o) == PS_NAME && std::strcmp(PS_namestring(static_cast<int32_t>(o.value.word)), text) == 0;
}

bool three_element_array(const PSObject& o)
{
    return PS_typeof(o) == PS_ARRAY && o.length == 3;
}

// Why the pairs are refused, "" when they are taken.
const char* check_pairs(const PSObject* objects, int count, DVI_LinkBorder* border)
{
    // An empty stack counts as zero pairs and is accepted, which leaves the default border.
    if (count % 2 != 0)
        return "ERROR: Invalid pdf-keys: ";
    // Pairs are read from the bottom of the stack up, so when a key is repeated the last one wins.
    for (int i = 0; i < count; i += 2) {
        const PSObject& key = objects[i];
        const PSObject& value = objects[i + 1];
        if (PS_typeof(key) != PS_NAME)
            return "ERROR: Invalid pdf-keys: ";
        if (is_name(key, "Border")) {
            double ignored;
            if (!three_element_array(value) || !number(value.value.array[0], &ignored)
                || !number(value.value.array[1], &ignored))
                return "ERROR: Invalid type of Border: ";
            if (!number(value.value.array[2], &border->width))
                return "ERROR: Invalid number type of Border width: ";
            // No frame is wider than a page; the bound keeps the number
            // one PDF can write.
            border->width = std::clamp(border->width, 0.0, MAX_BORDER_WIDTH);
        } else if (is_name(key, "C")) {
            if (!three_element_array(value))
                return "ERROR: Invalid type of 'C': ";
            for (int k = 0; k < 3; ++k) {
                // Components are stored as they are read: a bad third one leaves two already set,
                // which the caller's reset clears.
                if (!number(value.value.array[k], &border->rgb[k]))
                    return "ERROR: Invalid number type of Color component: ";
                border->rgb[k] = std::clamp(border->rgb[k], 0.0, 1.0);
            }
            border->coloured = true;
        }
    }
    return "";
}

// A number as PDF writes it: no exponent, four decimals at most.
std::string pdf_number(double value)
{
    char text[32];
    // The fixed format always has a point, where stripping zeros stops: 0.5 goes from "0.5000" to
    // "0.5", and 2 from "2.0000" through "2." to "2".
    std::snprintf(text, sizeof text, "%.4f", value);
    char* end = text + std::strlen(text) - 1;
    while (*end == '0')
        *end-- = 0;
    if (*end == '.')
        *end = 0;
    return text;
}

}  // namespace

bool DVI_Check_Link_Border(const char* keys, DVI_LinkBorder* border)
{
    *border = DVI_LinkBorder{};
    // Stands as the refusal unless the pairs get checked, so a missing save level or a failing run
    // is reported too.
    const char* refusal = "ERROR: Invalid pdf-keys: ";
    {
        // The keys start on an empty operand stack, so that what they
        // leave is theirs, and cannot reach the caller's operands.
        const KeptStacks kept;
        PS_ocount = 0;
        const int level = PS_save();
        if (level >= 0) {
            const int safe = PS_BeginDocument();
            const int content = PS_BeginContent();
            const int32_t error = PS_runstring(keys);
            PS_EndContent(content);
            PS_EndDocument(safe);
            // The check comes before the restore, which may reclaim the arrays the pairs point to.
            if (!error)
                refusal = check_pairs(PS_ostack, PS_ocount, border);
            PS_restore(level, 1);
        }
    }
    if (!*refusal)
        return true;
    *border = DVI_LinkBorder{};
    DVI_Message(std::string(refusal) + keys);
    return false;
}

std::string DVI_Link_Border_Entries(const DVI_LinkBorder& border)
{
    std::string entries = "/Border[0 0 " + pdf_number(border.width) + "]";
    if (border.coloured)
        entries += " /C[" + pdf_number(border.rgb[0]) + " " + pdf_number(border.rgb[1]) + " "
            + pdf_number(border.rgb[2]) + "]";
    return entries;
}
