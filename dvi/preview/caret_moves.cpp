#include "dvi/preview/caret_moves.h"

#include <cstdlib>

#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"

namespace {

bool sourced(int index) { return Preview_Stop(index) && Stop_Has_Source(*Preview_Stop(index)); }

int previous_position(int index)
{
    const StopPoint* at = Preview_Stop(index);
    for (int i = index - 1; at && i >= 0; --i)
        if (sourced(i) && !Same_Source_Position(*Preview_Stop(i), *at)) {
            while (i > 0 && Same_Source_Position(*Preview_Stop(i - 1), *Preview_Stop(i)))
                --i;
            return i;
        }
    return -1;
}

int next_position(int index)
{
    // A caret whose page is no longer shown (-1) has no character after it.
    const StopPoint* at = Preview_Stop(index);
    for (int i = index + 1; at && Preview_Stop(i); ++i)
        if (sourced(i) && !Same_Source_Position(*Preview_Stop(i), *at))
            return i;
    return -1;
}

// The first record of the run (a word: the records between two run ends)
// that holds index.
int run_start(int index)
{
    while (index > 0 && Preview_Stop(index - 1)->code != STOP_RUN_END)
        --index;
    return index;
}

int previous_run(int index)
{
    int before = index - 1;
    // The run end before the caret closes the word left of it (with the
    // stop points between words after it).
    while (Preview_Stop(before) && Preview_Stop(before)->code == STOP_RUN_END)
        --before;
    return Preview_Stop(before) ? run_start(before) : -1;
}

int next_run(int index)
{
    int end = index;
    while (Preview_Stop(end) && Preview_Stop(end)->code != STOP_RUN_END)
        ++end;
    // Past the stop points between words, to the next word.
    while (Preview_Stop(end + 1) && Preview_Stop(end + 1)->code == STOP_RUN_END)
        ++end;
    return Preview_Stop(end + 1) ? end + 1 : -1;
}

// Along a typeset line the stop points go left to right; the line's ends
// are where that stops.
int line_end(int index, int direction)
{
    if (!Preview_Stop(index))
        return -1;
    int at = index;
    while (sourced(at + direction) && (Preview_Stop(at + direction)->x - Preview_Stop(at)->x) * direction > 0)
        at += direction;
    return at;
}

// The character on the nearest baseline below (direction +1) or above
// (-1) the caret's whose x lies closest to the caret's.
int line_neighbour(int index, int direction)
{
    const StopPoint* at = Preview_Stop(index);
    if (!at)
        return -1;
    const StopPointList& list = Preview_Stops();
    bool found_line = false;
    int32_t line_y = 0;
    for (int i = 0; i < list.count; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        if (!Stop_Is_Char(p) || (direction > 0 ? p.y <= at->y : p.y >= at->y))
            continue;
        if (!found_line || (direction > 0 ? p.y < line_y : p.y > line_y)) {
            line_y = p.y;
            found_line = true;
        }
    }
    int best = -1;
    for (int i = 0; found_line && i < list.count; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        if (Stop_Is_Char(p) && p.y == line_y && (best < 0 || std::abs(p.x - at->x) < std::abs(Preview_Stop(best)->x - at->x)))
            best = i;
    }
    return best;
}

}  // namespace

int Caret_Move_Target(CaretMove move, int index)
{
    int to = -1;
    switch (move) {
    case CaretMove::PreviousPosition: to = previous_position(index); break;
    case CaretMove::NextPosition: to = next_position(index); break;
    case CaretMove::PreviousRun: to = previous_run(index); break;
    case CaretMove::NextRun: to = next_run(index); break;
    case CaretMove::LineStart: to = line_end(index, -1); break;
    case CaretMove::LineEnd: to = line_end(index, 1); break;
    case CaretMove::LineUp: to = line_neighbour(index, -1); break;
    case CaretMove::LineDown: to = line_neighbour(index, 1); break;
    }
    return sourced(to) ? to : -1;
}

int Move_Caret(CaretMove move, bool extend)
{
    const int caret = Preview.caret_stop_index;
    if (!Preview_Stop(caret))
        return 0;
    const int to = Caret_Move_Target(move, caret);
    if (to < 0 || to == caret)
        return 0;
    DVI_Update_Caret(to, extend ? 1 : 0);
    Set_SP_Caret(1);
    return 1;
}
