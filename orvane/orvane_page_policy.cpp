/*
 * Decides from page counts and lines read per file whether a page gets a snapshot, whether it
 * reaches the place, and whether the program must answer for it. The functions keep no state:
 * policy, newest snapshot and counts come in with each call, and the due result is then passed to
 * Page_Answer_Wanted. The last two functions carry the policy over the wire and must list its
 * fields in the same order.
 */
#include "orvane/orvane_page_policy.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr int32_t SNAPSHOT_SPACING = 8;
// The policy's flags on the wire.
constexpr int32_t ASK_EVERY_PAGE = 1;
constexpr int32_t GOAL_AWAITED = 2;

}  // namespace

bool Snapshot_Due(int32_t pages, int32_t newest, int32_t focus)
{
    // With focus 0 and the newest at 17, page 32 is not due (15 < 16) but page 33 is (16 >= 16).
    const int32_t distance = pages > focus ? pages - focus : focus - pages;
    return pages - newest >= std::max(distance / 2, SNAPSHOT_SPACING);
}

bool Page_Snapshot_Due(const PagePolicy& policy, const NewestSnapshot& newest, int32_t pages,
                       const std::map<std::string, int32_t>& consumed)
{
    if (policy.snapshots_refused)
        return false;
    const bool edited = !policy.edit_file.empty();
    auto read = consumed.find(policy.edit_file);
    // A file with no count yet has not reached the edited line, so it counts as before the edit.
    const bool before_edit = edited && (read == consumed.end() || read->second < policy.edit_line);
    // With edit_read_by 12 this holds from page 10 on, and past 12 too while the line is still
    // unread.
    const bool close_to_edit = before_edit && pages + PAGES_CLOSE_TO_EDIT >= policy.edit_read_by;
    const bool awaited = policy.goal_awaited && policy.page_goal > 0 && pages < policy.page_goal;
    return close_to_edit ||
           (!awaited && (!newest.after_page || Snapshot_Due(pages, newest.pages, edited ? policy.edit_read_by : 0)));
}

bool Snapshot_Before_Place(int32_t read, int32_t read_before, int32_t line)
{
    // At least one line a page, so a page that read nothing of the file still gives a usable
    // estimate. With 100 lines before and 140 now, a line up to 220 is close enough.
    const int32_t lines_a_page = std::max(read - read_before, 1);
    return read < line && read + PAGES_CLOSE_TO_EDIT * lines_a_page >= line;
}

bool Place_Reached(const std::string& file, int32_t line, const std::map<std::string, int32_t>& consumed)
{
    if (file.empty())
        return false;
    auto read = consumed.find(file);
    return read != consumed.end() && read->second >= line;
}

int32_t Place_Lines_Read(const PagePolicy& policy, const std::map<std::string, int32_t>& consumed)
{
    if (policy.place_file.empty())
        return 0;
    auto read = consumed.find(policy.place_file);
    return read == consumed.end() ? 0 : read->second;
}

PlaceStep Page_Place_Step(const PagePolicy& policy, int32_t read_before,
                          const std::map<std::string, int32_t>& consumed)
{
    PlaceStep step;
    if (policy.place_file.empty() || consumed.count(policy.place_file) == 0)
        return step;
    const int32_t read = Place_Lines_Read(policy, consumed);
    step.reached = Place_Reached(policy.place_file, policy.place_line, consumed);
    step.snapshot = !policy.snapshots_refused && Snapshot_Before_Place(read, read_before, policy.place_line);
    return step;
}

bool Page_Answer_Wanted(const PagePolicy& policy, int32_t pages, bool snapshot_due)
{
    return policy.ask_every_page || snapshot_due || (policy.page_goal > 0 && pages >= policy.page_goal);
}

void Write_Page_Policy(WireWriter* writer, const PagePolicy& policy)
{
    const int32_t flags = (policy.ask_every_page ? ASK_EVERY_PAGE : 0) | (policy.goal_awaited ? GOAL_AWAITED : 0);
    writer->i32(policy.page_goal).i32(flags).bytes(policy.edit_file);
    writer->i32(policy.edit_line).i32(policy.edit_read_by);
    writer->bytes(policy.place_file).i32(policy.place_line);
}

PagePolicy Read_Page_Policy(WireReader* reader)
{
    PagePolicy policy;
    policy.page_goal = reader->i32();
    const int32_t flags = reader->i32();
    policy.ask_every_page = (flags & ASK_EVERY_PAGE) != 0;
    policy.goal_awaited = (flags & GOAL_AWAITED) != 0;
    policy.edit_file = reader->bytes();
    policy.edit_line = reader->i32();
    policy.edit_read_by = reader->i32();
    policy.place_file = reader->bytes();
    policy.place_line = reader->i32();
    return policy;
}

}  // namespace orvane
