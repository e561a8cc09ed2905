// Stop points: one record per typeset character, tying the glyph's place
// on the page to the source file, line and column that the source
// specials before it named. The page interpreter fills a list while a
// page is drawn (render mode only); the preview keeps the lists of the
// pages it shows and works on them (caret, selection, hit tests, editing).
//
// A run of characters (the characters the interpreter hands over at once)
// is followed by an end marker. The next run overwrites the marker unless
// it starts a new source unit (another baseline, a gap of more than 1 pt,
// another source position), so that markers separate words.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dvi/display_list.h"

struct TeXFont;

struct StopPoint {
    int32_t x = 0, y = 0;       // device position of the glyph's origin on its baseline
    uint16_t code = 0;          // character code + 256 * row, or one of the codes below
    int16_t height = 0;         // glyph height in device units
    uint32_t flags = 0;         // STOP_* bits; bits 3.. the source-info special's offset
    uint32_t file_special = 0;  // DVI offset of the special naming the source file, 0 none
    int32_t line = 0;           // 1-based, 0 none
    int32_t column = 0;         // 1-based, 0 none
    // The column is where the words before reached, not where the source
    // spells the character (a number or logo a command typeset): good
    // enough to put the caret near, never to edit by.
    bool column_guessed = false;
};

constexpr int STOP_POINT_LIMIT = 16384;
constexpr uint16_t STOP_RUN_END = 0xFFFF;
constexpr uint16_t STOP_BOX_ENTRY = 0xFFFE;
constexpr uint32_t STOP_MISSPELLED = 1;
constexpr uint32_t STOP_MATH = 2;
constexpr uint32_t STOP_TOGGLE = 4;
constexpr int STOP_INFO_SHIFT = 3;

inline uint32_t Stop_Info_Offset(const StopPoint& p) { return p.flags >> STOP_INFO_SHIFT; }
inline bool Stop_Is_Char(const StopPoint& p) { return p.code != STOP_RUN_END && p.code != STOP_BOX_ENTRY; }
inline bool Stop_Has_Source(const StopPoint& p) { return p.file_special != 0 && p.line > 0; }

// What the source specials met so far on the page say.
enum class SourceInfoKind : int {
    None = 0,
    Src = 1,       // "src:LINE FILE": a line, no column
    OmLines = 2,   // "om:" without a column
    OmColumn = 3,  // "om:col=N"
    Compact = 4,   // the engine's ":COL+STEP:LINE:FILE"
};

struct SourceInfo {
    SourceInfoKind kind = SourceInfoKind::None;
    uint32_t info_special = 0;  // offset of the special the position came from
    uint32_t file_special = 0;  // offset of the special naming the file
    int line = 0;
    int column = 0;
    int step = 1;
    bool math = false;
};

// Memory the system hands out zeroed (calloc), its elements left as they
// come when made without a value: a StopPoint made so is all zeros. A
// list of the limit then takes memory only for the points written, and a
// program that draws no stops (an export) keeps the pages untouched.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    void construct(U*) {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

struct StopPointList {
    std::vector<StopPoint, ZeroedAllocator<StopPoint>> points =
        std::vector<StopPoint, ZeroedAllocator<StopPoint>>(STOP_POINT_LIMIT);
    int count = 0;

    // Recording state of the page being drawn.
    SourceInfo info;
    const TeXFont* last_font = nullptr;
    bool toggle = false;
    bool page_has_run = false;
    int32_t last_v = 0, last_end_h = 0;
    // The file names the page's specials gave, by the special's offset.
    std::vector<std::pair<uint32_t, std::string>> files;
    // The page's anchors and links.
    std::vector<DisplayItem> display;
};

// The list the page interpreter records into while it draws, or none.
// Set for the time of one page drawing by StopPointRecording.
StopPointList* Stop_Recording_List();

class StopPointRecording {
public:
    explicit StopPointRecording(StopPointList* list);
    ~StopPointRecording();
    StopPointRecording(const StopPointRecording&) = delete;
    StopPointRecording& operator=(const StopPointRecording&) = delete;

private:
    StopPointList* previous_;
};

// A page starts: the source position is the one given (the last special
// before the page, or none).
void Begin_Stop_Page(StopPointList* list, const SourceInfo& start);
// The page ended: a trailing end marker is kept.
void End_Stop_Page(StopPointList* list);

// A source special of the page ("src:", "om:", compact) at its DVI
// offset. False for any other text.
bool Record_Source_Special(StopPointList* list, uint32_t offset, const std::string& text);

// A run of characters of one font on baseline v: their codes and h
// positions, end_h after the last; the divisors turn DVI units into
// device units and size is the font's size in DVI units. Returns the
// index of the first character's record, or -1 when the run did not fit
// (it is drawn without stop points).
int Record_Stop_Run(StopPointList* list, const TeXFont* font, const uint32_t* codes, const int32_t* h,
                    int count, int32_t end_h, int32_t v, int32_t size, double hdiv, double vdiv);

// The file name the page's specials gave for the offset, or "".
const std::string& Stop_File_Name(const StopPointList& list, uint32_t offset);

struct DVI_Document;
// Begin_Stop_Page with the source position that the specials of the
// pages before `page` left (a paragraph going on from the page before).
void Begin_Stop_Page_Of(StopPointList* list, DVI_Document* document, int page);
