/*
 * Paints a view row by row in two stages: a Painter first turns a buffer line into a list of
 * drawing steps, and those steps are drawn only if they differ from the ones kept for that row.
 * Within a row the parser's colours become attribute bytes, the selection and the X region change
 * those bytes, and runs of equal bytes become text steps. The attribute and text buffers are
 * shared by all paints, so paints must not overlap. TextView_Paint also switches the spelling
 * globals for its duration and puts them back at the end.
 */
#include "editor/textview_paint.h"

#include <algorithm>
#include <vector>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include "editor/positions.h"
#include "editor/psedit_tables.h"
#include "editor/spell.h"
#include "editor/tex_line_parser.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/viewport.h"

namespace {

// Attribute byte of a painted character: palette entry of the foreground
// times 4, plus the background kind (0 window, 1 X region, 2-3 highlight).
constexpr uint8_t ATTR_PLAIN = SCR_PLAIN_TEXT * 4;
// This is 18 * 4 + 2 = 74. Setting bit 0 for the X region makes it 75, kind 3, which is still
// drawn as a highlight.
constexpr uint8_t ATTR_SELECTED = SCR_SELECTED_TEXT * 4 + 2;
constexpr int MAX_RUN = 1023;

// Windows-1252's characters in 0x80..0x9F; the other bytes are Latin-1.
const uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Byte 0x80 becomes 0x20AC, while 0x41 and 0xE9 stay as they are.
uint16_t codepage(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F ? cp1252_high[byte - 0x80] : byte; }

struct MarkerStyle {
    unsigned char r, g, b;
    char label;
};
// Markers 1..15: box colour and label; 14 and 15 have their own label
// colours, the others the inverted box colour.
const MarkerStyle markers[16] = {
    {0, 0, 0, 0},         {255, 0, 0, '1'},     {0, 255, 0, '2'},   {0, 0, 255, '3'},
    {255, 255, 0, '4'},   {0, 255, 255, '5'},   {255, 0, 255, '6'}, {128, 0, 0, '7'},
    {0, 128, 0, '8'},     {0, 0, 128, '9'},     {128, 128, 0, 'a'}, {0, 128, 128, 'b'},
    {128, 0, 128, 'c'},   {128, 255, 0, 'd'},   {255, 255, 0, '!'}, {255, 255, 0, '?'},
};

// Strict order: equal positions are not before each other, which is what makes an empty region
// count as not shown.
bool before(const TextPos& a, const TextPos& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// A region counts when it is not empty and meets the view's lines.
bool region_shown(const TextPos& start, const TextPos& end, const Viewport* view) {
    return before(start, end) && end.line >= view->origin.line && start.line < view->origin.line + view->rows;
}

// Kept between paints so that painting a line allocates nothing.
uint8_t row_attributes[TEXLINE_BUFFER];
wxChar row_text[MAX_RUN + 1];

// A paint's measured runs, the rows' texts of a screen or two; more are
// dropped (a long scroll brings new texts on every paint).
constexpr size_t MAX_EXTENTS = 4096;

// The fills draw no outline because TextView_Paint has set a transparent pen. TextView_DrawRun
// puts the device's brush and pen back after each run, so steps of different kinds can be mixed
// freely.
void draw(wxDC& dc, const TextViewRowOp& op, std::unordered_map<wxString, TextViewRows::Extent>& extents) {
    switch (op.kind) {
    case TextViewRowOp::FILL:
    case TextViewRowOp::ROUNDED_FILL:
        dc.SetBrush(wxBrush(op.colour));
        if (op.kind == TextViewRowOp::FILL) dc.DrawRectangle(op.x, op.y, op.width, op.height);
        else dc.DrawRoundedRectangle(op.x, op.y, op.width, op.height, 4);
        return;
    case TextViewRowOp::TEXT:
        TextView_DrawRun(dc, op.text, op.x, op.y, op.colour, op.background, extents);
        return;
    case TextViewRowOp::LABEL:
        dc.SetTextForeground(op.colour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(op.text, op.x, op.y);
        return;
    }
}

struct Painter {
    wxDC& dc;  // measures the margin's labels
    std::vector<TextViewRowOp>& out;
    Viewport* view;
    TextBuffer* buffer;
    int width;
    int max_chars;  // C: columns + 1
    int left;       // first column shown; a script's negative one counts as 0
    bool selection, xregion;
    wxColour background, margin, xbrush;

    int char_column(int line, int byte_column) const { return buf_charcolumn(buffer, line, byte_column); }

    bool xregion_covers_row(int line) const {
        return xregion && line >= view->xstart.line && line < view->xend.line;
    }

    // The margin belongs to the region when the start of the line does: on the first line only
    // from column 0, on the last line only if the region reaches past column 0.
    bool xregion_covers_margin(int line) const {
        if (!xregion) return false;
        const TextPos& s = view->xstart;
        const TextPos& e = view->xend;
        if (line == s.line) return s.column == 0 && (line < e.line || e.column > 0);
        if (line == e.line) return e.column > 0;
        return line > s.line && line < e.line;
    }

    void fill(const wxColour& colour, int x, int y, int w, int h, bool rounded = false) {
        out.push_back(TextViewRowOp{rounded ? TextViewRowOp::ROUNDED_FILL : TextViewRowOp::FILL, x, y, w, h, colour,
                                    wxColour(), wxString()});
    }

    void text_at(const wxString& text, int x, int y, const wxColour& colour, const wxColour& back) {
        out.push_back(TextViewRowOp{TextViewRowOp::TEXT, x, y, 0, 0, colour, back, text});
    }

    void fills(int line, int y, int text_end) {
        const int h = scr_cell.height;
        const wxColour& row = xregion_covers_row(line) ? xbrush : background;
        // This starts x0 pixels left of the text's end, and the runs drawn later cover the
        // overlap. With cells 8 wide, x0 = 18 and 10 characters shown from column 0, it starts at
        // 80 while the text ends at 98.
        fill(row, scr_cell.width * (text_end - left), y, width, h);
        fill(row, 0, y, scr_cell.x0, h);
        // The half cell between the strip and the text keeps the row's colour. For a cell width of
        // 8 the strip is 18 - 4 = 14 pixels wide.
        const int strip = scr_cell.x0 - scr_cell.half;
        if (xregion_covers_margin(line)) {
            fill(xbrush, 0, y, strip, h);
            // One pixel in the margin colour keeps the strip's right edge visible inside the
            // region.
            fill(margin, strip - 1, y, 1, h);
        } else {
            fill(margin, 0, y, strip, h);
        }
    }

    // The line must exist in the buffer; row() returns before this call for rows outside it.
    void marker(int line, int y) {
        const LineBody* body = buf_line(buffer, line);
        // Only the low four bits choose a marker, which keeps the index within the table of 16. A
        // value of 0 means no marker.
        const int m = body->marker & 15;
        const int strip = scr_cell.x0 - scr_cell.half;
        if (m) {
            const MarkerStyle& s = markers[m];
            fill(wxColour(s.r, s.g, s.b), 1, y, strip - 2, scr_cell.height, true);
            wxColour label(255 - s.r, 255 - s.g, 255 - s.b);
            if (m == 14) label = wxColour(255, 0, 0);
            if (m == 15) label = wxColour(0, 255, 0);
            const wxString text(s.label);
            int x = 1, top = y;
            if (m <= 13) {
                wxCoord lw = 0, lh = 0;
                dc.GetTextExtent(text, &lw, &lh);
                // Centres the label in the box. With x0 = 18, half = 4 and a label 8 wide, x is
                // (18 - 8 - 4 - 2) / 2 + 1 = 3, which leaves 2 pixels on each side of a box from 1
                // to 13. Markers 14 and 15 stay at the top left.
                x = (scr_cell.x0 - lw - scr_cell.half - 2) / 2 + 1;
                top = y + (scr_cell.height - lh + 1) / 2;
            }
            out.push_back(TextViewRowOp{TextViewRowOp::LABEL, x, top, 0, 0, label, wxColour(), text});
        } else if (line > 0 && buf_line(buffer, line - 1)->soft) {
            const int mid = y + scr_cell.height / 2;
            // A bar three pixels high marks a line that continues the one above. It appears only
            // when the line has no marker, as both use the same strip.
            fill(scr_palette[SCR_MARKS], 3, mid - 1, strip - 3 - 3, 3);
        }
    }

    // Marks [from, to) of the line's characters, from the left column on.
    static void mark(uint8_t* attributes, int from, int to, int left, int end, bool x) {
        // Clipping to the first shown column and to the parsed characters keeps the loop inside
        // the entries that row() has just filled. The X region only adds a bit and keeps the
        // syntax colour, while the selection replaces the whole byte.
        from = std::max(from, left);
        to = std::min(to, end);
        for (int i = from; i < to; ++i) attributes[i] = x ? (attributes[i] | 1) : ATTR_SELECTED;
    }

    void regions(int line, int length, int count) {
        auto range = [&](const TextPos& s, const TextPos& e, bool x) {
            if (line < s.line || line > e.line) return;
            const int from = line == s.line ? char_column(line, s.column) : 0;
            const int to = line == e.line ? char_column(line, e.column) : char_column(line, length);
            mark(row_attributes, from, to, left, count, x);
        };
        if (selection) range(view->regionstart, view->regionend, false);
        if (xregion) range(view->xstart, view->xend, true);
    }

    // In UTF-8 mode the parser's codes are indexed by character. Otherwise each byte is one
    // character, and the cast to unsigned keeps bytes from 0x80 up from becoming negative indexes.
    wxChar display_code(const char* bytes, const uint16_t* codes, int i) const {
        if (buf_utf8mode()) return static_cast<wxChar>(codes[i]);
        return static_cast<wxChar>(TextView_ByteCode(static_cast<unsigned char>(bytes[i])));
    }

    // Runs of equal attributes; returns the number of characters drawn.
    int text(int y, const char* bytes, const uint16_t* codes, int count) {
        const int end = std::min(count, left + max_chars);
        int i = left;
        while (i < end) {
            // Attributes 64, 64, 64, 74, 74 make two runs, three plain characters and two selected
            // ones. A run longer than MAX_RUN is split and continues in the next round.
            const uint8_t a = row_attributes[i];
            int n = 0;
            while (i + n < end && row_attributes[i + n] == a && n < MAX_RUN) {
                row_text[n] = display_code(bytes, codes, i + n);
                ++n;
            }
            const int kind = a & 3;
            // An attribute byte can hold a foreground up to 63, so it is limited to the last
            // palette entry.
            const int fg = std::min(a >> 2, SCR_PALETTE_SIZE - 1);
            text_at(wxString(row_text, n), scr_cell.x0 + scr_cell.width * (i - left), y, scr_palette[fg],
                    scr_palette[kind == 0 ? SCR_BACKGROUND : kind == 1 ? SCR_XREGION : SCR_SELECTION]);
            i += n;
        }
        // When the line ends left of the first shown column, end - left is negative and nothing
        // was drawn.
        return std::max(0, end - left);
    }

    // The mark takes the cell after the last character, so the line's end must lie within the
    // shown columns.
    void line_end(int line, int y, int length, int count, int drawn) {
        if (!(buffer->flags & BUF_WRAP) || count < left || count - left >= max_chars)
            return;
        const bool soft = buf_line(buffer, line)->soft != LINE_HARD;
        const int mark = soft ? psedit_linebreakmarks.soft : psedit_linebreakmarks.hard;
        if (mark == 0) return;
        const TextPos end{line, static_cast<int16_t>(length)};
        // The line's end counts as selected only when the selection goes beyond it, in practice
        // onto a later line. A selection that stops exactly there leaves the mark on the window
        // colour.
        const bool selected = selection && !before(end, view->regionstart) && before(end, view->regionend);
        const wxChar code = mark < 256 ? codepage(static_cast<unsigned char>(mark)) : static_cast<wxChar>(mark);
        text_at(wxString(code), scr_cell.x0 + scr_cell.width * drawn, y, scr_palette[SCR_MARKS],
                scr_palette[selected ? SCR_SELECTION : SCR_BACKGROUND]);
    }

    // The order matters: the attributes are filled before regions() changes them and text() reads
    // them, and the fills come first because later steps are drawn over earlier ones.
    void row(int r) {
        const int line = view->origin.line + r;
        const int y = r * scr_cell.height;
        // The script may scroll above the first line: such rows stay empty.
        const bool in_buffer = line >= 0 && line < buffer->lines;
        int count = 0, length = 0;
        const char* bytes = "";
        const uint16_t* codes = nullptr;
        if (in_buffer) {
            const LineBody* body = buf_line(buffer, line);
            bytes = LineBody_text(body);
            length = body->length;
            const bool colour = scr_syntaxcolouring && !(buffer->flags & BUF_NOCOLOUR);
            const uint8_t* parsed = colour ? Parse_TeXLine(bytes, length, 0, 0) : Line_Prepare(bytes, length);
            if (parsed) {
                // This must follow the parse, since it fetches the codes and the character count
                // of the line just handled.
                codes = tex_linecodes(&count);
                // The parser's attribute becomes the palette entry, with background kind 0: 13
                // gives 52.
                for (int i = 0; i < count; ++i) row_attributes[i] = colour ? static_cast<uint8_t>(parsed[i] * 4) : ATTR_PLAIN;
            }
        }
        fills(line, y, count);
        // The row just past the last line gets the mark but no marker or text.
        if (line == buffer->lines) text_at("<EOF>", scr_cell.x0, y, scr_palette[SCR_MARKS], scr_palette[SCR_BACKGROUND]);
        if (!in_buffer) return;
        marker(line, y);
        if (!codes) return;
        regions(line, length, count);
        const int drawn = text(y, bytes, codes, count);
        line_end(line, y, length, count, drawn);
    }
};

}  // namespace

// A field left out here would let a change in it go unpainted, because equal rows are skipped.
bool TextViewRowOp::operator==(const TextViewRowOp& o) const {
    return kind == o.kind && x == o.x && y == o.y && width == o.width && height == o.height && colour == o.colour &&
           background == o.background && text == o.text;
}

void TextView_DrawRun(wxDC& dc, const wxString& text, int x, int y, const wxColour& colour,
                      const wxColour& background, std::unordered_map<wxString, TextViewRows::Extent>& extents) {
    dc.SetTextForeground(colour);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // A device without a graphics context draws the run itself.
    if (!gc || text.empty() || text.find('\n') != wxString::npos) {
        dc.SetTextBackground(background);
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.DrawText(text, x, y);
        return;
    }
    // The device's DrawText measures the text twice more (for the box and
    // for the drawn area's bounds) besides shaping it to draw it.
    auto found = extents.find(text);
    if (found == extents.end()) {
        // The whole table is emptied before the new entry goes in, so the iterator is taken from
        // the insertion and not from before the clearing.
        if (extents.size() >= MAX_EXTENTS) extents.clear();
        TextViewRows::Extent extent{0, 0};
        gc->GetTextExtent(text, &extent.width, &extent.height);
        found = extents.emplace(text, extent).first;
    }
    gc->SetBrush(gc->CreateBrush(wxBrush(background)));
    // Without a pen the box is filled with no outline around it.
    gc->SetPen(wxNullGraphicsPen);
    wxGraphicsPath box = gc->CreatePath();
    box.AddRectangle(x, y, found->second.width, found->second.height);
    gc->FillPath(box);
    gc->DrawText(text, x, y);
    // The graphics context belongs to the device and the brush and pen were changed behind its
    // back. Restoring them lets the next rectangle come out in the device's own settings.
    gc->SetBrush(dc.GetBrush());
    gc->SetPen(dc.GetPen());
}

// Entry 256 of the mapping holds the mode. If the entry for a byte is 0x0080, mode 1 shows 0x20AC
// and mode 3 shows 0x0080 unchanged.
uint16_t TextView_ByteCode(unsigned char byte) {
    switch (buf_displaymapping[256]) {
    case 1: return codepage(static_cast<unsigned char>(buf_displaymapping[byte] & 0xFF));
    case 3: return buf_displaymapping[byte];
    default: return codepage(byte);
    }
}

int TextView_SetViewSize(Viewport* view, int width, int height) {
    view->winwidth = width;
    view->winheight = height;
    view->rows = height / scr_cell.height;
    // With a width of 800, x0 = 18 and cells 8 wide, 782 / 8 gives 97 whole columns. The returned
    // 98 also covers the one cut off at the right edge.
    view->columns = static_cast<int16_t>((width - scr_cell.x0) / scr_cell.width);
    return view->columns + 1;
}

int TextView_Paint(wxDC& dc, Viewport* view, int width, int height, TextViewRows* kept) {
    // Misspelled words are marked here only when the user asked for it in
    // the text view.
    const int32_t highlighting = tex_spellparams.highlighting;
    if (!(spell_params.target & 1)) tex_spellparams.highlighting = 0;
    // Every shown row is parsed again to compare it with the kept one,
    // though a key changes a word or two: the dictionary's answers for the
    // others are kept. A checker of its own (a test's) is left in place.
    const TeXSpellCheck check = tex_spellcheck;
    if (check == Spell_CheckWord) tex_spellcheck = Spell_CheckShownWord;

    dc.SetFont(scr_displayfont);
    // This has to come before the Painter is built, because region_shown reads view->rows.
    const int max_chars = TextView_SetViewSize(view, width, height);
    const int32_t painted[6] = {view->origin.line,      view->origin.column, view->regionstart.line,
                                view->regionstart.column, view->regionend.line,  view->regionend.column};
    std::copy(painted, painted + 6, view->painted);

    // One more than the whole rows, for the one cut off at the bottom: a height of 100 with cells
    // of 15 gives 6 + 1 = 7.
    const int rows = height / scr_cell.height + 1;
    TextViewRows fresh;
    // Without kept rows an empty local set stands in, and every row is drawn.
    TextViewRows& rows_drawn = kept ? *kept : fresh;
    // The kept rows describe the device's pixels only for the same font and
    // cell grid.
    if (rows_drawn.font != scr_displayfont || rows_drawn.cell_height != scr_cell.height) {
        rows_drawn.rows.clear();
        // The measured extents belong to the old font and must go along with the rows.
        rows_drawn.extents.clear();
        rows_drawn.font = scr_displayfont;
        rows_drawn.cell_height = scr_cell.height;
    }
    // Rows added by a taller view start as empty lists. A painted row has at least its fills, so
    // it differs from an empty list and gets drawn.
    rows_drawn.rows.resize(static_cast<size_t>(rows));

    std::vector<TextViewRowOp> row;
    Painter p{dc,
              row,
              view,
              view->buffer,
              width,
              max_chars,
              std::max<int>(0, view->origin.column),
              region_shown(view->regionstart, view->regionend, view),
              region_shown(view->xstart, view->xend, view),
              scr_palette[SCR_BACKGROUND],
              wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE),
              scr_palette[SCR_XREGION]};
    dc.SetPen(*wxTRANSPARENT_PEN);
    int drawn = 0;
    for (int r = 0; r < rows; ++r) {
        row.clear();
        p.row(r);
        std::vector<TextViewRowOp>& before = rows_drawn.rows[static_cast<size_t>(r)];
        if (kept && row == before) continue;
        for (const TextViewRowOp& op : row) draw(dc, op, rows_drawn.extents);
        // The new steps become the kept ones, and the old list's storage is used again for the
        // next row. The Painter's reference stays good because only the contents change places.
        before.swap(row);
        ++drawn;
    }

    // Both globals go back to their earlier values for the code outside painting; a return added
    // above would have to restore them too.
    tex_spellcheck = check;
    tex_spellparams.highlighting = highlighting;
    return drawn;
}
