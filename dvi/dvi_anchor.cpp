/*
 * Follows hypertext anchors through a page: DVI_Html_Special opens and closes them, DVI_Track_Box
 * gathers what is drawn in between, and DVI_Close_Anchor turns the gathered boxes into rectangles
 * for the display list and the draw target. They share the one anchor state of the page, so
 * anchors do not nest: an opening special first closes the anchor still open. Tracker 0 takes the
 * boxes that are not glyphs, and each later tracker the glyphs of one line.
 */
#include "dvi/dvi_anchor.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

#include "dvi/display_list.h"
#include "dvi/display_markers.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"
#include "dvi/dvi_special_args.h"
#include "dvi/stop_points.h"

namespace {

// A box with equal corners is not empty, so a point or a hairline still counts.
bool empty_box(const DVI_Rect& r)
{
    return r.x0 > r.x1 || r.y0 > r.y1;
}

// Edges may coincide, so equal boxes contain each other; DVI_Close_Anchor has to break that tie.
bool contains(const DVI_Rect& outer, const DVI_Rect& inner)
{
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1
        && outer.y1 >= inner.y1;
}

// The first box added comes out unchanged only if the tracker's box starts inverted, its low
// corner beyond r's and its high corner short of it.
void add_to(DVI_Rect* box, const DVI_Rect& r)
{
    box->x0 = std::min(box->x0, r.x0);
    box->y0 = std::min(box->y0, r.y0);
    box->x1 = std::max(box->x1, r.x1);
    box->y1 = std::max(box->y1, r.y1);
}

void reset_tracker(DVI_LinkTracker* t, bool on)
{
    *t = DVI_LinkTracker{};
    t->on = on;
}

// The anchor's rectangle joins the page's display list.
void record_display_item(DVI_PageState* s, const DVI_Rect& r)
{
    const DVI_AnchorState& a = s->anchor;
    DisplayItem item;
    item.kind = static_cast<int>(a.kind);
    item.offset = static_cast<uint32_t>(a.offset);
    // Rounded outwards so that whole pixels cover the box: 10.2 to 19.6 becomes 10 to 20.
    item.x0 = static_cast<int32_t>(std::floor(r.x0));
    item.y0 = static_cast<int32_t>(std::floor(r.y0));
    item.x1 = static_cast<int32_t>(std::ceil(r.x1));
    item.y1 = static_cast<int32_t>(std::ceil(r.y1));
    item.text = a.text;
    item.colour = a.link_color;
    Add_Display_Item(&s->stops->display, item);
}

// The anchor's rectangles join the page's display list, when the preview
// records one; a label around nothing drawn is the point where it stands,
// and an anchor around nothing may get a marker.
void record_display_items(DVI_PageState* s, const std::vector<DVI_Rect>& rects)
{
    if (!s->stops || s->scan != DVI_SCAN_RENDER)
        return;
    const DVI_AnchorState& a = s->anchor;
    // An empty label records this point and then still goes on to Mark_Empty_Anchor, which may add
    // a second item for its marker.
    if (rects.empty() && a.kind == DVI_AnchorKind::Name)
        record_display_item(s, DVI_Rect{a.x, a.y, a.x, a.y});
    if (rects.empty())
        Mark_Empty_Anchor(s);
    for (const DVI_Rect& r : rects)
        record_display_item(s, r);
}

// The colour the preview sets the text of an anchor of that kind in, ""
// for the document's own.
const std::string& look_color(DVI_AnchorKind kind)
{
    static const std::string none;
    const AnchorLook& look = Preview_Anchor_Look;
    switch (kind) {
    case DVI_AnchorKind::Name: return look.name_color;
    case DVI_AnchorKind::Href: return look.href_color;
    case DVI_AnchorKind::Do: return look.do_color;
    default: return none;
    }
}

// What the draw target is told of an anchor; valid while the state is.
DVI_Anchor anchor_of(const DVI_AnchorState& a)
{
    DVI_Anchor anchor;
    anchor.kind = a.kind;
    anchor.target = a.target.c_str();
    anchor.pdf_keys = a.pdf_keys.c_str();
    anchor.offset = a.offset;
    anchor.x = a.x;
    anchor.y = a.y;
    return anchor;
}

// Black is 0x010000 in display items: 0 means no colour.
uint32_t display_colour(const DVI_LinkBorder& border)
{
    // rgb[0] goes into the low byte: 1, 0.5, 0 becomes 255, 128, 0 and packs to 0x0080FF.
    // Components must lie in 0 to 1, or their bits spill into the next channel.
    uint32_t packed = 0;
    for (int k = 0; k < 3; ++k)
        packed |= static_cast<uint32_t>(std::lround(border.rgb[k] * 255)) << (8 * k);
    return packed ? packed : 0x10000;
}

// The link's frame on the preview's page as its "pdf" keys ask, when the
// preview frames links so.
void take_pdf_keys(DVI_PageState* s, const std::string& keys)
{
    DVI_AnchorState& a = s->anchor;
    // Kept even when no frame is wanted, because anchor_of hands the keys to the draw target.
    a.pdf_keys = keys;
    const bool recording = s->stops && s->scan == DVI_SCAN_RENDER;
    if (!recording || !Preview_Anchor_Look.pdf_borders || !s->target || !s->target->link_border)
        return;
    DVI_LinkBorder border;
    const bool checked = s->target->link_border(s->target->context, keys.c_str(), &border);
    // Overrides the link colour open_anchor has set; a false result or a width of 0 leaves the
    // link without a frame.
    a.link_color = checked && border.width > 0 ? display_colour(border) : 0;
}

void open_anchor(DVI_PageState* s, int64_t offset, const std::string& text, double x, double y)
{
    DVI_AnchorState& a = s->anchor;
    a = DVI_AnchorState{};
    a.x = x;
    a.y = y;
    a.link_color = Preview_Anchor_Look.link_color;
    // Needs at least seven characters, or substr throws; DVI_Html_Special has already found the a
    // at index 6.
    std::string pairs = text.substr(7);
    if (!pairs.empty() && pairs.back() == '>')
        pairs.pop_back();
    size_t pos = 0;
    std::string key, value;
    bool has_value = false;
    // href and name let the scan go on, so the later of the two wins, while do, pdf and an unknown
    // key end it. A pdf key therefore has to follow the href it belongs to: standing first, it
    // leaves the kind None and no anchor opens.
    while (Next_Keyword_Value(pairs, &pos, &key, &value, &has_value)) {
        if (!has_value) {
            DVI_Message("Loss address/name for hyperkey:" + key);
            break;
        }
        if (strcasecmp(key.c_str(), "href") == 0) {
            a.kind = DVI_AnchorKind::Href;
            a.target = value;
        } else if (strcasecmp(key.c_str(), "name") == 0) {
            a.kind = DVI_AnchorKind::Name;
            a.target = value;
        } else if (strcasecmp(key.c_str(), "do") == 0) {
            a.kind = DVI_AnchorKind::Do;
            a.target = value;
            break;
        } else if (strcasecmp(key.c_str(), "pdf") == 0) {
            take_pdf_keys(s, value);
            break;
        } else {
            DVI_Message("Unknown Anchor key: " + key);
            break;
        }
    }
    if (a.kind == DVI_AnchorKind::None)
        return;
    a.offset = offset;
    a.text = text;
    // A label gets tracker 0 alone, and DVI_Track_Box takes glyphs only from two trackers up, so a
    // label around nothing but text closes without a rectangle.
    reset_tracker(&a.trackers[0], true);
    if (a.kind != DVI_AnchorKind::Name) {
        reset_tracker(&a.trackers[1], true);
        a.tracker_count = 2;
    } else {
        a.tracker_count = 1;
    }
    if (s->target && s->target->anchor_open)
        s->target->anchor_open(s->target->context, anchor_of(a));
    // On the preview's pages the anchor's text takes the colour of its
    // kind; its end gives the document's colour back.
    const std::string& color = s->stops && s->scan == DVI_SCAN_RENDER ? look_color(a.kind) : std::string();
    if (!color.empty()) {
        // Read before the colour changes; DVI_Close_Anchor takes a non-empty value as the sign
        // that there is a colour to give back.
        a.saved_color = DVI_Color_Stack_Top(s->colors);
        DVI_Set_Color(s, color);
    }
}

}  // namespace

void DVI_Track_Box(DVI_PageState* s, const DVI_Rect& box, int32_t v, bool glyphs)
{
    DVI_AnchorState& a = s->anchor;
    if (!glyphs) {
        if (a.tracker_count > 0 && a.trackers[0].on)
            add_to(&a.trackers[0].box, box);
        return;
    }
    if (a.tracker_count < 2)
        return;
    // Looks for the tracker of this v, then for an unused one, then adds one. Glyphs at v 100, 200
    // and 100 again fill trackers 1, 2 and 1. The match is exact, and once all trackers are taken,
    // glyphs at a further v are dropped.
    DVI_LinkTracker* line = nullptr;
    for (int i = 1; i < a.tracker_count && !line; ++i)
        if (a.trackers[i].keyed && a.trackers[i].v == v)
            line = &a.trackers[i];
    for (int i = 1; i < a.tracker_count && !line; ++i)
        if (!a.trackers[i].keyed)
            line = &a.trackers[i];
    if (!line && a.tracker_count < DVI_LINK_TRACKERS) {
        line = &a.trackers[a.tracker_count++];
        reset_tracker(line, true);
    }
    if (!line)
        return;
    line->keyed = true;
    line->v = v;
    add_to(&line->box, box);
}

void DVI_Close_Anchor(DVI_PageState* s, int64_t offset)
{
    DVI_AnchorState& a = s->anchor;
    double x = s->r.h / s->hdiv, y = s->r.v / s->vdiv;
    bool all_empty = true;
    for (int i = 0; i < a.tracker_count; ++i)
        all_empty = all_empty && empty_box(a.trackers[i].box);
    // A link around nothing drawn still gets the area it spans, one font
    // size high.
    if (a.kind == DVI_AnchorKind::Href && all_empty && a.tracker_count > 0) {
        // From (100, 50) to (140, 50) with a height of 12 the box spans (100, 38) to (140, 50). In
        // tracker 0 it passes through the loop below like a drawn one.
        double height = s->scale / s->vdiv;
        add_to(&a.trackers[0].box, DVI_Rect{std::min(a.x, x), std::min(a.y, y) - height,
                                            std::max(a.x, x), std::max(a.y, y)});
    }
    if (!a.saved_color.empty())
        DVI_Set_Color(s, a.saved_color);
    a.trackers[0].on = false;
    // With offset 0 only tracker 0 and the first line of glyphs give rectangles.
    if (offset == 0 && a.tracker_count > 2)
        a.tracker_count = 2;
    std::vector<DVI_Rect> rects;
    for (int i = 0; i < a.tracker_count; ++i) {
        const DVI_Rect& box = a.trackers[i].box;
        if (empty_box(box))
            continue;
        bool inside_other = false;
        // A box inside another is left out. Of two equal boxes the earlier stays: for it the later
        // one has j > i and does not count, while the later one finds the earlier and goes.
        for (int j = 0; j < a.tracker_count && !inside_other; ++j)
            inside_other = j != i && !empty_box(a.trackers[j].box) && contains(a.trackers[j].box, box)
                && !(contains(box, a.trackers[j].box) && j > i);
        if (!inside_other)
            rects.push_back(box);
    }
    record_display_items(s, rects);
    if (s->target && s->target->anchor)
        s->target->anchor(s->target->context, anchor_of(a), rects.data(), static_cast<int>(rects.size()));
    // Comes last, since the target was given pointers into this state's strings. It also sets the
    // kind back to None, which tells DVI_Html_Special that no anchor is open.
    a = DVI_AnchorState{};
}

void DVI_Html_Special(DVI_PageState* s, int64_t offset, const std::string& text, double x,
                      double y)
{
    // Index 6 follows html:<, so an opening anchor has its a there and a closing one has / and
    // then a. Shorter text reads as zero and does nothing.
    char seventh = text.size() > 6 ? text[6] : '\0';
    char eighth = text.size() > 7 ? text[7] : '\0';
    bool opening = seventh == 'a' || seventh == 'A';
    bool closing = seventh == '/' && (eighth == 'a' || eighth == 'A');
    // A closing special with no anchor open is ignored; an opening one ends the open anchor at its
    // own offset and then goes on to open the new one.
    if (closing || (opening && s->anchor.kind != DVI_AnchorKind::None)) {
        if (s->anchor.kind != DVI_AnchorKind::None)
            DVI_Close_Anchor(s, offset);
        if (closing)
            return;
    }
    if (opening)
        open_anchor(s, offset, text, x, y);
}
