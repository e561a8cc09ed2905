/*
 * Maps the start of a special's text to a handler code. One table serves the whole process and is
 * created empty on first use, so Init_Special_Table has to run before the built-in keywords can be
 * found; Set_Special can then add more. Entries sit in one sorted vector, and bucket_start marks
 * where each first character begins. Setting and looking up share lower_bound_in_bucket, so both
 * depend on that order.
 */
#include "dvi/dvi_special_table.h"

#include <array>
#include <cctype>
#include <strings.h>
#include <vector>

#include "dvi/dvi_message.h"

namespace {

struct Entry {
    int32_t code;
    std::string keyword;
};

struct Table {
    std::vector<Entry> entries;
    // bucket_start[c] is the first entry whose keyword begins with the
    // folded character c; bucket_start[c + 1] ends that bucket.
    std::array<int, 257> bucket_start{};
};

Table& table()
{
    static Table instance;
    return instance;
}

int fold(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

int bucket_of(const std::string& keyword)
{
    // An empty keyword shares the bucket of the NUL character.
    return keyword.empty() ? 0 : fold(keyword[0]);
}

// The position of the first entry of `keyword`'s bucket not sorting
// before it.
int lower_bound_in_bucket(const Table& t, const std::string& keyword)
{
    int b = bucket_of(keyword);
    int low = t.bucket_start[b], high = t.bucket_start[b + 1];
    while (low < high) {
        int mid = (low + high) / 2;
        if (strcasecmp(t.entries[mid].keyword.c_str(), keyword.c_str()) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // When the whole bucket sorts before the keyword this is the bucket's end, possibly the end of
    // the vector, so callers check the bound before they read the entry.
    return low;
}

bool has_prefix_nocase(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.size() >= prefix.size()
        && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

int32_t Set_Special(const std::string& keyword, int32_t code)
{
    Table& t = table();
    int at = lower_bound_in_bucket(t, keyword);
    int b = bucket_of(keyword);
    if (at < t.bucket_start[b + 1] && strcasecmp(t.entries[at].keyword.c_str(), keyword.c_str()) == 0) {
        // The stored spelling stays and only the code changes. This works on a full table too, as
        // the size is checked later.
        t.entries[at].code = code;
        return code;
    }
    if (static_cast<int>(t.entries.size()) >= DVI_SPECIAL_TABLE_SIZE) {
        DVI_Message("ERROR: Special Table Exceeded on: " + keyword);
        return 0;
    }
    t.entries.insert(t.entries.begin() + at, Entry{code, keyword});
    // Inserting "svg:" in bucket 115 ('s') moves the starts 116 to 256 up by one, while bucket 115
    // still starts where it did.
    for (int c = b + 1; c <= 256; ++c)
        ++t.bucket_start[c];
    return code;
}

int32_t Get_Special(const std::string& keyword)
{
    const Table& t = table();
    int at = lower_bound_in_bucket(t, keyword);
    if (at < t.bucket_start[bucket_of(keyword) + 1]
        && strcasecmp(t.entries[at].keyword.c_str(), keyword.c_str()) == 0)
        return t.entries[at].code;
    return DVI_SPECIAL_UNDEFINED;
}

void Init_Special_Table()
{
    Table& t = table();
    // Operators entered since the last call are dropped as well.
    t.entries.clear();
    t.bucket_start.fill(0);
    static const Entry builtins[] = {
        {DVI_SPECIAL_HTML, "html:"},         {DVI_SPECIAL_SVG, "svg:"},
        {DVI_SPECIAL_OM, "om:"},             {DVI_SPECIAL_SRC, "src:"},
        {DVI_SPECIAL_BACKGROUND, "background"}, {DVI_SPECIAL_COLOR, "color"},
        {DVI_SPECIAL_PS, "ps:"},             {DVI_SPECIAL_LITERAL_HEADER, "!"},
        {DVI_SPECIAL_QUOTE, "\""},           {DVI_SPECIAL_HEADER, "header"},
        {DVI_SPECIAL_PSFILE, "psfile"},      {DVI_SPECIAL_PAPERSIZE, "papersize"},
        {DVI_SPECIAL_LANDSCAPE, "landscape"}, {DVI_SPECIAL_EM, "em: "},
        {DVI_SPECIAL_IGNORE, "ignore:"},
    };
    for (const Entry& entry : builtins)
        Set_Special(entry.keyword, entry.code);
}

int32_t DVI_Lookup_Special(const std::string& text, std::string* keyword)
{
    const Table& t = table();
    int at = lower_bound_in_bucket(t, text);
    if (at < t.bucket_start[bucket_of(text) + 1]
        && strcasecmp(t.entries[at].keyword.c_str(), text.c_str()) == 0) {
        *keyword = t.entries[at].keyword;
        return t.entries[at].code;
    }
    // A keyword that is a prefix of the text sorts just before it, though
    // possibly in the bucket before (a text that folds differently).
    if (at == 0) {
        keyword->clear();
        return DVI_SPECIAL_UNDEFINED;
    }
    // "color red" sorts just after "color", so the entry before it is "color", a prefix of the
    // text, and its code is returned.
    const Entry& before = t.entries[at - 1];
    *keyword = before.keyword;
    // Without a match the keyword still names the nearest entry, which DVI_Special prints.
    return has_prefix_nocase(text, before.keyword) ? before.code : DVI_SPECIAL_UNDEFINED;
}
