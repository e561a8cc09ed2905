/*
 * Copies the engine's DVI bytes command by command into one memory buffer, patching them on the
 * way so that the result stands alone on disk. Export_DVI reads an opcode and hands it to
 * copy_and_follow, which copies the command and lets the extent follow it for the postamble's
 * maxima. Font flags, the last bop's offset and the page number carry over between commands, so
 * these must be taken in stream order. The postamble comes last because it points back into the
 * finished output, and the file is then written in one go.
 */
#include "dvi/dvi_export.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <strings.h>

#include "dvi/dvi_extent.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_source.h"
#include "dvi/tex_font.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

// The flag table covers font numbers 0 to 4095; a larger number is reported and its command copied
// through without being tracked.
constexpr int FONT_NUMBERS = 4096;
constexpr uint8_t FONT_USED = 1;
// Either flag alone puts the font into the postamble; this one also keeps use_font from writing
// another definition into the pages.
constexpr uint8_t FONT_DEFINED = 2;

struct Exporter {
    DVI_Source source;
    const DVI_EngineLink* engine;
    // The whole file is built here before anything is written, so a size taken from it is a file
    // offset, which the page and postamble pointers rely on.
    std::vector<uint8_t> out;
    uint8_t font_flags[FONT_NUMBERS] = {};
    // Offset in `out` of the latest bop; -1 until the first page, which has no page before it.
    int64_t previous_bop = -1;
    int page = 0;
    // Set when the buffer ended inside the command being copied.
    bool cut_short = false;
    // The engine's fonts by number, with metrics for the pages' extent.
    std::map<int, std::pair<const TeXFont*, int32_t>> metrics;
    // The callback holds `this`, so an Exporter must stay where it was built; a copy would ask the
    // old object for widths.
    DVI_Extent extent{[this](int font, uint32_t code) { return char_width(font, code); }};

    // Looks a font up once and caches the answer, a failed lookup included, so a font without
    // metrics costs one search and then counts as width 0. Number -1, the extent's state before a
    // page selects a font, ends the same way without asking the engine.
    int32_t char_width(int number, uint32_t code)
    {
        auto found = metrics.find(number);
        if (found == metrics.end()) {
            TeXFontInfo info{};
            const TeXFont* font = nullptr;
            if (number >= 0 && engine->font_info && engine->font_info(number, &info)) {
                info.name[sizeof info.name - 1] = '\0';
                font = Find_DVI_Font(info.name);
            }
            found = metrics.emplace(number, std::make_pair(font, info.scale)).first;
        }
        const auto& [font, scale] = found->second;
        return font ? TeX_Scale_Fix(TeX_Font_Fix_Width(font, code), scale) : 0;
    }

    // A page command copied: the extent follows it. false, with nothing of
    // it copied, when the buffer ends inside the command.
    bool copy_and_follow(int opcode)
    {
        // The size before the command is the point to roll back to, so a command cut in the middle
        // leaves no partial bytes in the output.
        const size_t at = out.size();
        // The fixed bytes are checked before any are read, so copy_command can fetch lengths and
        // font numbers without testing for the end; copy checks the variable part itself.
        if (DVI_Remaining(&source) < fixed_part(opcode))
            return false;
        cut_short = false;
        copy_command(opcode);
        if (cut_short) {
            out.resize(at);
            return false;
        }
        // Only a command copied with all its parameters moves the extent
        // (the unknown codes set3, set4, put3 and put4 are copied bare).
        const size_t parameters = out.size() - at - 1;
        if (out.size() > at && out[at] == opcode && opcode != DVI_PRE &&
            parameters >= static_cast<size_t>(DVI_Fixed_Parameter_Bytes(opcode)))
            extent.command(opcode, out.data() + at + 1);
        return true;
    }

    // The bytes after the opcode up to the command's variable part.
    static int64_t fixed_part(int opcode)
    {
        if (opcode == DVI_BOP)
            return 44;
        if (opcode == DVI_PRE)
            return 14;
        if (opcode >= DVI_FNT1 && opcode <= DVI_FNT4)
            return opcode - DVI_FNT1 + 1;
        if (opcode >= DVI_XXX1 && opcode <= DVI_XXX4)
            return opcode - DVI_XXX1 + 1;
        if (opcode >= DVI_FNT_DEF1 && opcode <= DVI_FNT_DEF4)
            return opcode - DVI_FNT_DEF1 + 1 + 14;
        if (opcode >= DVI_POST || opcode == 130 || opcode == 131 || opcode == 135 || opcode == 136)
            return 0;
        return DVI_Fixed_Parameter_Bytes(opcode);
    }

    // Appends the low n bytes of value, highest first, as DVI stores numbers: put(258, 2) gives 1,
    // 2.
    void put(uint32_t value, int n)
    {
        for (int shift = 8 * (n - 1); shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    }
    void copy(int64_t n)
    {
        if (n > DVI_Remaining(&source)) {
            cut_short = true;
            return;
        }
        for (int64_t i = 0; i < n; ++i) {
            int byte = DVI_Get_Byte(&source);
            if (byte < 0) {
                cut_short = true;
                return;
            }
            out.push_back(static_cast<uint8_t>(byte));
        }
    }
    void report_code(const char* what, int opcode)
    {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: %s DVI code: %d(%x)", what, opcode, opcode);
        DVI_Message(text);
    }

    // Picks among three length forms: 255 bytes still fit xxx1, 256 need xxx2, and 65536 or more
    // go straight to xxx4. "color pop" becomes 11 bytes: opcode, length 9 and the text.
    void write_special(const std::string& text)
    {
        DVI_Message("xxspecial: " + text);
        if (text.size() < 256) {
            out.push_back(DVI_XXX1);
            put(static_cast<uint32_t>(text.size()), 1);
        } else if (text.size() < 65536) {
            out.push_back(DVI_XXX1 + 1);
            put(static_cast<uint32_t>(text.size()), 2);
        } else {
            out.push_back(DVI_XXX4);
            put(static_cast<uint32_t>(text.size()), 4);
        }
        out.insert(out.end(), text.begin(), text.end());
    }

    // Serves the pages and the postamble alike, building the definition from the engine's font
    // info. If the engine has none, the message is the sole result.
    void write_font_def(int number)
    {
        TeXFontInfo info{};
        if (!engine->font_info || !engine->font_info(number, &info)) {
            DVI_Message("ERROR: can't retrieve font info...");
            return;
        }
        info.name[sizeof info.name - 1] = '\0';
        std::string name = info.name;
        if (number < 256) {
            out.push_back(DVI_FNT_DEF1);
            put(number, 1);
        } else {
            out.push_back(DVI_FNT_DEF1 + 1);
            put(number, 2);
        }
        put(info.checksum, 4);
        put(static_cast<uint32_t>(info.scale), 4);
        put(static_cast<uint32_t>(info.design_size), 4);
        put(0, 1);
        put(static_cast<uint32_t>(name.size()), 1);
        out.insert(out.end(), name.begin(), name.end());
        DVI_Message("Define Font: " + name);
    }

    // The number indexes the flags unchecked, so callers must keep it below FONT_NUMBERS. The flag
    // is set even if no definition could be written, so the pages report such a font once.
    void use_font(int number)
    {
        if (!(font_flags[number] & FONT_DEFINED)) {
            write_font_def(number);
            font_flags[number] |= FONT_DEFINED;
        }
        font_flags[number] |= FONT_USED;
    }

    static std::vector<std::string> split_stack(const char* text)
    {
        std::vector<std::string> entries;
        std::stringstream stream(text);
        std::string entry;
        while (std::getline(stream, entry, ':'))
            entries.push_back(entry);
        return entries;
    }

    // Null means there is nothing to write: no table, or an index past the last page, which
    // end_page asks for after the final page.
    const char* page_string(char** table, int index) const
    {
        const DVIBUF* buffer = engine->buffer;
        if (!table || index < 0 || index >= buffer->page_count)
            return nullptr;
        return table[index];
    }

    void begin_page()
    {
        int64_t here = static_cast<int64_t>(out.size());
        out.push_back(DVI_BOP);
        copy(40);
        // The back pointer must point into the output, not the engine data.
        DVI_Skip(&source, 4);
        put(static_cast<uint32_t>(previous_bop), 4);
        previous_bop = here;
        if (const char* background = page_string(engine->buffer->page_backgrounds, page))
            write_special(std::string("background ") + background);
        if (const char* stack = page_string(engine->buffer->page_color_stacks, page)) {
            DVI_Message(std::string("Load Color Stack: ") + stack);
            std::vector<std::string> entries = split_stack(stack);
            // The bottom entry sets the colour without a push, and "Default" there needs no
            // special. "Red:Blue" gives "color Red", then "color push Blue".
            for (size_t i = 0; i < entries.size(); ++i) {
                if (i == 0) {
                    if (strcasecmp(entries[0].c_str(), "Default") != 0)
                        write_special("color " + entries[0]);
                } else {
                    write_special("color push " + entries[i]);
                }
            }
        }
    }

    void end_page()
    {
        // Moving on first makes the lookup below read the next page's starting stack, which is
        // what this page leaves open. Its entries above the bottom one are popped:
        // "Default:Red:Blue" gives two pops, and begin_page pushes both again on the next page.
        ++page;
        if (const char* stack = page_string(engine->buffer->page_color_stacks, page)) {
            DVI_Message(std::string("Wrap Color Stack: ") + stack);
            size_t entries = split_stack(stack).size();
            for (size_t i = 1; i < entries; ++i)
                write_special("color pop");
        }
        out.push_back(DVI_EOP);
    }

    void copy_command(int opcode)
    {
        if (opcode == DVI_BOP) {
            begin_page();
        } else if (opcode == DVI_EOP) {
            end_page();
        } else if (opcode == DVI_PRE) {
            out.push_back(DVI_PRE);
            copy(13);
            const int length = DVI_Get_Byte(&source);
            out.push_back(static_cast<uint8_t>(length));
            copy(length);
        } else if (opcode >= DVI_FNT_NUM_0 && opcode <= DVI_FNT_NUM_63) {
            // use_font may append a definition, so it has to run before the selection is written.
            use_font(opcode - DVI_FNT_NUM_0);
            out.push_back(static_cast<uint8_t>(opcode));
        } else if (opcode >= DVI_FNT1 && opcode <= DVI_FNT4) {
            int n = opcode - DVI_FNT1 + 1;
            uint32_t number = DVI_Get_Unsigned(&source, n);
            if (number >= FONT_NUMBERS)
                DVI_Message("ERROR: font selection number is out of range");
            else
                use_font(static_cast<int>(number));
            out.push_back(static_cast<uint8_t>(opcode));
            put(number, n);
        } else if (opcode >= DVI_XXX1 && opcode <= DVI_XXX4) {
            const int n = opcode - DVI_XXX1 + 1;
            const uint32_t length = DVI_Get_Unsigned(&source, n);
            out.push_back(static_cast<uint8_t>(opcode));
            put(length, n);
            copy(length);
        } else if (opcode >= DVI_FNT_DEF1 && opcode <= DVI_FNT_DEF4) {
            int n = opcode - DVI_FNT_DEF1 + 1;
            // Marking the number keeps use_font from adding a second definition and brings the
            // font into the postamble.
            uint32_t number = DVI_Get_Unsigned(&source, n);
            if (number >= FONT_NUMBERS)
                DVI_Message("ERROR: font definition number is out of range");
            else
                font_flags[number] |= FONT_DEFINED;
            out.push_back(static_cast<uint8_t>(opcode));
            put(number, n);
            copy(12);
            const int a = DVI_Get_Byte(&source);
            const int l = DVI_Get_Byte(&source);
            put(a, 1);
            put(l, 1);
            copy(a + l);
        } else if (opcode == DVI_POST || opcode == DVI_POST_POST) {
            // Nothing is copied: a post here would end the pages early, and write_postamble adds
            // its own.
            report_code("Missplaced", opcode);
        } else if (opcode == 250 || opcode == 251) {
            report_code("Unsupported", opcode);
            out.push_back(static_cast<uint8_t>(opcode));
        } else if (opcode == 130 || opcode == 131 || opcode == 135 || opcode == 136 ||
                   opcode >= 252) {
            report_code("Unknown", opcode);
            out.push_back(static_cast<uint8_t>(opcode));
        } else {
            out.push_back(static_cast<uint8_t>(opcode));
            copy(DVI_Fixed_Parameter_Bytes(opcode));
        }
    }

    void write_postamble()
    {
        const DVIBUF* buffer = engine->buffer;
        int64_t post = static_cast<int64_t>(out.size());
        out.push_back(DVI_POST);
        // The last page's bop, from which a reader can follow the back pointers to the first page;
        // -1 when no page was copied.
        put(static_cast<uint32_t>(previous_bop), 4);
        put(buffer->num, 4);
        put(buffer->den, 4);
        put(static_cast<uint32_t>(buffer->mag), 4);
        // The tallest and the widest page, and the deepest push: readers
        // size their stacks and check the pages by them.
        put(static_cast<uint32_t>(extent.max_v()), 4);
        put(static_cast<uint32_t>(extent.max_h()), 4);
        put(static_cast<uint32_t>(extent.max_depth()), 2);
        put(static_cast<uint32_t>(buffer->page_count), 2);
        for (int number = 0; number < FONT_NUMBERS; ++number)
            if (font_flags[number])
                write_font_def(number);
        out.push_back(DVI_POST_POST);
        put(static_cast<uint32_t>(post), 4);
        // The fill after this byte runs to between four and seven bytes: a length of 100 grows to
        // 104, but 101 grows to 108, because at 104 there are just three fill bytes.
        out.push_back(DVI_ID_BYTE);
        // At least four 223s, to a length that is a multiple of four.
        do
            out.push_back(DVI_FILL);
        while (out.size() % 4 != 0 || out[out.size() - 4] != DVI_FILL);
    }
};

}  // namespace

int64_t Export_DVI(const DVI_Document* document, const std::string& path)
{
    // The save's complaints are its own, counted afresh.
    DVI_Message_Summary();
    if (!document || !document->engine || !document->engine->buffer) {
        DVI_Message("ERROR: There is no DVI Buffer");
        return 0;
    }
    DVI_Message("Exporting DVI File: " + path);
    auto exporter = std::make_unique<Exporter>();
    exporter->engine = document->engine;
    DVI_Source_Open_Engine(&exporter->source, document->engine->buffer, document->engine->get, 0);
    const int64_t total = document->engine->buffer->total_bytes;
    // Ends at the engine's byte count, at a failed read or at a cut command; the postamble is
    // written in each case, so a shortened export still has its ending.
    while (DVI_Tell(&exporter->source) < total) {
        int opcode = DVI_Get_Byte(&exporter->source);
        if (opcode < 0)
            break;
        if (!exporter->copy_and_follow(opcode)) {
            DVI_Message("ERROR: The DVI Buffer ends inside a command; it is saved up to that command");
            break;
        }
    }
    exporter->write_postamble();
    const auto& out = exporter->out;
    const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
    if (!pellix::platform::durable_write_file(path, bytes, pellix::platform::target_file_mode(path), ".dvi-")) {
        DVI_Message("ERROR: Can't create DVI file: " + path + ": " + pellix::platform::failure_cause(errno));
        return 0;
    }
    return DVI_Tell(&exporter->source);
}
