// The one live preview: its layout, its document and what it asks of its
// window and of the shell. The layout operations here (scroll bars,
// scrolling with page turning, zoom, jumps, the page indicator) work on
// this state alone; the window and the shell are reached through the two
// tables of procedures, so they run the same under a test's stand-in.
//
// Every operation does nothing (or returns 0, -1) while no preview is
// current, and those that need a document do nothing without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvi/preview/slide.h"
#include "dvi/preview/xor_pixels.h"

struct DVI_Document;
struct PageSpelling;

// What the layout asks of the window. Scroll bars are the toolkit's: the
// position read back after setting wins over the one set.
struct PreviewWindowOps {
    void* window = nullptr;
    void (*set_bar)(void* window, bool horizontal, int position, int thumb, int range) = nullptr;
    int (*bar_position)(void* window, bool horizontal) = nullptr;
    int (*bar_range)(void* window, bool horizontal) = nullptr;
    int (*bar_thumb)(void* window, bool horizontal) = nullptr;
    // Moves what the window shows by (dx, dy) pixels.
    void (*scroll_contents)(void* window, int dx, int dy) = nullptr;
    // The rectangle, or the whole window when w and h are 0.
    void (*refresh)(void* window, int x, int y, int w, int h) = nullptr;
    // Repaints pending areas at once.
    void (*update)(void* window) = nullptr;
    // Places and sizes the window's caret (window pixels).
    void (*set_caret)(void* window, int x, int y, int w, int h) = nullptr;
    // Paints what the window shows now, off the screen: the stop points
    // of a paint are there when it returns (the toolkit may paint later).
    void (*paint_now)(void* window) = nullptr;
    // XORs the colour (0x00RRGGBB) over the rectangles of what the window
    // shows and refreshes them.
    void (*xor_rects)(void* window, const XorRect* rects, int count, uint32_t rgb) = nullptr;
    // The copy tool: the selected text to the clipboard; false without a
    // selection or when the clipboard is busy.
    bool (*copy_selected_text)(void* window) = nullptr;
    // Whether pages composed for the window wait for the toolkit's paint
    // that puts them on the screen; none: never.
    bool (*paint_due)(void* window) = nullptr;
    // Forgets the pages the window shows: until the next whole paint it
    // shows none rather than another document's.
    void (*forget_pages)(void* window) = nullptr;
};

// What the preview asks of the shell; an empty slot does nothing.
struct PreviewShellOps {
    // Status-bar field 301..307.
    void (*status_text)(int field, const char* text) = nullptr;
    const char* (*status_read)(int field) = nullptr;
    // Runs a procedure of the script by name with customdict on the
    // dictionary stack.
    void (*run_procedure)(const char* name) = nullptr;
    // A script event: name, code = 10 * mode + argument count, integers.
    int (*script_event)(const char* name, int code, long a1, long a2, long a3) = nullptr;
    // Whether a script event would run now; keys typed on the page while
    // it does not are kept and sent in order later. None: always.
    bool (*accepts_events)() = nullptr;
    // The shell's mapping of toolkit key codes to the script's.
    int (*map_key)(int key) = nullptr;
    // The interpreter parameter "UndefinedKey", or none.
    int* undefined_key = nullptr;
    // Asks the engine to typeset up to and including page (0-based) and
    // brings the document's page tables up to date; none without an engine.
    void (*continue_typesetting)(DVI_Document* document, int page) = nullptr;
    // True while the engine works (its pages are being rewritten); none:
    // never.
    bool (*typesetting)() = nullptr;
    // Runs task once the events waiting now are handled (the paints of
    // what changed among them); none: at once.
    void (*when_idle)(void (*task)()) = nullptr;
    // Moves the focus between the preview and the source view.
    void (*toggle_focus)() = nullptr;
    // Integers of the program's options (the show flags live there).
    int (*read_option)(const char* key, int fallback) = nullptr;
    void (*write_option)(const char* key, int value) = nullptr;
    // The outline pane: rebuilt from the writer's outline, shown or hidden;
    // none when the program has no pane.
    void (*rebuild_outline)() = nullptr;
    void (*show_outline)(bool show) = nullptr;
    // The hooks below that work on the source of stop points get the
    // stop point's file special (the DVI offset of the source special
    // that names its file) and the file name that special gives.
    //
    // The editor's caret to 1-based (line, column) of the source file
    // named by a source special, its view made current and shown, and the
    // shell's update step run: the step's result (1 when the preview's
    // caret was found again), -1 when no buffer holds the file.
    int (*show_source)(uint32_t file_special, const char* file, int line, int column) = nullptr;
    // The logical lines of the editor's buffer of that file; false when
    // no buffer holds it (the file is then read from disk).
    bool (*source_lines)(const char* file, std::vector<std::string>* lines) = nullptr;
    // Which buffer holds that file and its edit count, which changes with
    // every change of its text; false when no buffer holds it.
    bool (*source_version)(const char* file, const void** buffer, uint32_t* edits) = nullptr;
    // The logical lines of that buffer from the first one that may differ
    // from its text at the edit count `since` (one source_version gave),
    // `kept` being that text's lines: *first receives that line's 0-based
    // index, *same_last how many lines at the end are still those of
    // `kept`, and *lines the lines between, in the strings it already
    // holds. False when no buffer holds the file.
    bool (*source_lines_since)(const char* file, uint32_t since, const std::vector<std::string>& kept,
                               size_t* first, std::vector<std::string>* lines, size_t* same_last) = nullptr;
    // The editor's selection to the source between (line1, column1) and
    // (line2, column2) in source order, widened until its groups balance,
    // with the caret at the second end; the view made current and the
    // update step run. 1 when both ends were mapped.
    int (*select_source)(uint32_t file_special, const char* file, int line1, int column1, int line2,
                         int column2) = nullptr;
    // Deletes that source text: 1 done, -1 refused because its groups do
    // not balance (the user hears a bell), 0 when it cannot be mapped.
    int (*delete_source)(uint32_t file_special, const char* file, int line1, int column1, int line2,
                         int column2) = nullptr;
    // The editor buffer's places (physical line, column; 0-based) of two
    // 1-based source positions of the file: out[0..3] = line1, column1,
    // line2, column2. 1 mapped, 0 not mappable, -1 when the editor has no
    // buffer at all.
    int (*map_source_region)(uint32_t file_special, const char* file, int line1, int column1, int line2,
                             int column2, int out[4]) = nullptr;
    // A message box: Win32 type word in (buttons and icon), Win32 result
    // out (1 OK, 6 Yes, 7 No, 2 Cancel).
    int (*message_box)(const char* text, const char* caption, int type) = nullptr;
    // Runs a command line of the program as if it had come from outside.
    void (*command_line)(const char* text) = nullptr;
    // The spelling checker for the words of a page just drawn; false
    // while the program checks no spelling on the page.
    bool (*page_spelling)(PageSpelling* checker) = nullptr;
    // Runs `run` with the editor's case tables of the first 256 codes
    // replaced by its alternate pair (the preview's), putting them back
    // afterwards, also when run fails: run's result. None without an
    // editor.
    int32_t (*with_preview_cases)(int32_t (*run)(void* context), void* context) = nullptr;
    // The caret's stop point stands in math or not (tag: who moved it); the
    // word processor swaps its math and LaTeX toolbars. None in a viewer.
    void (*math_caret)(bool in_math, const char* tag) = nullptr;
    // A viewer: no source to edit from the page, so Home, End, Backspace
    // and Delete are the script's keys like any other (its page moves).
    bool viewer = false;
};

constexpr int STATUS_FIELD_LINK = 305;
constexpr int STATUS_FIELD_PAGE = 306;
constexpr int STATUS_FIELD_POSITION = 307;

struct PreviewState {
    bool current = false;   // a preview window exists
    DVI_Slide slide{};
    SlidePageSize page_pt;  // the page in big points; setpagesize sets it too
    DVI_Document* document = nullptr;
    PreviewWindowOps window;
    PreviewShellOps shell;
    int highlight[2] = {-1, -1};  // the source-highlight pair
    // Settings the script gives the page drawing.
    float mag_factor = 1.0f;                   // on top of the document's own
    float left_pt = 72.0f, top_pt = 72.0f;     // where TeX's origin lies on the page
    int paint_depth = 0;  // paints running (a nested one is refused)
    // The caret's stop-point index; -2 while there is no caret yet.
    int caret_stop_index = -2;
    // The engine's pages changed since the last whole paint: the stop
    // points and placements it recorded are out of date until the next.
    bool pages_stale = false;
    // The user moved the view (scroll bars, wheel, keys, hand, page
    // commands) since the last edit: the preview does not follow typing.
    bool moved_by_hand = false;
};
extern PreviewState Preview;

// Makes a preview current with its window, the slide laid out afresh.
void Preview_Attach(const PreviewWindowOps& window);
// No preview is current any more.
void Preview_Detach();
// The program's page size (points) that setpagesize gave: the slide is
// laid out again on it when it differs from the preview's.
void Preview_Take_Page_Size(float width, float height);

// The paper page (0-based) of the current document is drawn on: the one
// its PostScript or a page before it asks for (standalone's pictures),
// else the document's (page_pt).
SlidePageSize Preview_Page_Paper(int page);
// That paper in the preview's pixels at the zoom shown; the slide's page
// size for the page shown first.
void Preview_Page_Pixels(int page, int* width, int* height);
// The paper of the page shown first, which the row is laid out on: the
// zoom's bounds and fits and the scroll's focus are taken on it.
SlidePageSize Preview_Shown_Paper();
// Lays the slide out for the page shown first: its row's places are the
// size of that page's paper.
void Preview_Lay_Out_Slide();

// Posts text + suffix with the kind to the message store.
void Preview_Post(const char* text, const char* suffix, int kind);

int Preview_TotalPages();
// True while the engine's document can still grow.
bool Preview_MorePagesComing();

// Applies the origin clamp and sets both bars (with a toolkit clamp read
// back for a positive origin).
void DVIScrollUpdateBars(DVI_Slide* slide);
// kind as SlideScroll; see Slide_Scroll_Step.
void Scroll_Preview(bool horizontal, int kind, int value);
// How far down the row shown may be scrolled, the bars' range given: into
// the next row's pages, but the last row of a finished document no
// further than to its bottom at the window's bottom (no empty pane past
// the last page).
int Scroll_Limit_Of_Row(int range);
// Turns a row forward (+1) or back (-1); 1 when it turned.
int Scroll_Page_Step(int direction);

void Set_Zoom_Factor(float zoom);
void Zoom_At_Center(float zoom);
void Fit_Zoom_Factor(int kind);
// Keeps the focus point (thousandths of an inch) in view, turning pages
// when it leaves the row; none: only the origin is clamped.
void SetScrollRanges(const int* focus);
int Jump_To(int page, int top_pt);
void New_Page(const char* reason);
// While a hold lasts, New_Page leaves the page commands (the script's
// UpdatePageCommands: an item a page in "Go to Page") to the end of the
// outermost hold, which has them brought up to the page count once, when
// idle and the pages the key composed are on the screen (the toolkit
// paints at its frame's pace, and idle time can come first). An edit makes the
// engine drop the pages from the one typed on, which its typesetting then
// brings back: in a long document hundreds of items deleted and added
// again, each a toolkit call, and the items of the pages that stay gone
// should not delay the key's pixels.
class PageCommandsHold {
public:
    PageCommandsHold();
    ~PageCommandsHold();
    PageCommandsHold(const PageCommandsHold&) = delete;
    PageCommandsHold& operator=(const PageCommandsHold&) = delete;
};
// The shown engine document typeset to its end (an export, a print or a
// saved DVI takes the whole document; after an edit the engine stops at
// the page typed on); the page indicator follows.
void Preview_Typeset_To_End();
// The page under the window point, or -1; fills the status fields.
struct PagePlacement;
int Show_Mouse_Position(int x, int y, const PagePlacement* placements, int count, bool from_bottom);

void Refresh_Preview(int x, int y, int w, int h);
// The engine's pages changed (typeset again, or dropped after an edit):
// the window is painted again, and until a paint has drawn every page it
// shows, what the last one recorded is out of date.
void Preview_Pages_Changed();
// The window's paint put the pages it composed on the screen.
void Preview_Pages_Painted();
// An edit was made: the preview follows its place again, wherever the
// user had moved the view.
void Preview_Edited();
// Asks the shell's continue_typesetting for the first page the slide
// places that the engine has not typeset yet, as a paint does before it
// draws; an edit asks at once, so that the engine typesets while the
// windows paint. True when a page is still missing after asking.
bool Preview_Ask_For_Shown_Pages();
void Update_Preview();
