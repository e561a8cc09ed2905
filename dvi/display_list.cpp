/*
 * Keeps a page's items within a fixed limit, and writes link targets and label names as html:
 * anchor text from which a label's name can be read back.
 */
#include "dvi/display_list.h"

#include <strings.h>

#include "dvi/dvi_special_args.h"

AnchorLook Preview_Anchor_Look;

bool Add_Display_Item(std::vector<DisplayItem>* list, const DisplayItem& item)
{
    if (!list || static_cast<int>(list->size()) >= DISPLAY_LIST_LIMIT)
        return false;
    list->push_back(item);
    return true;
}

namespace {

std::string anchor_text(const char* key, const std::string& value)
{
    // Double quotes unless the value holds one, then single ones: say "hi" is put between single
    // quotes. A value with both kinds fails the next test.
    const char quote = value.find('"') == std::string::npos ? '"' : '\'';
    if (value.find(quote) != std::string::npos)
        return {};
    return std::string("html:<a ") + key + "=" + quote + value + quote + ">";
}

}  // namespace

std::string Display_Link_Text(const std::string& target) { return anchor_text("href", target); }

std::string Display_Name_Text(const std::string& name) { return anchor_text("name", name); }

std::string Display_Item_Name(const DisplayItem& item)
{
    if (item.kind != DISPLAY_NAME || item.text.size() < 7)
        return {};
    // Skips the seven characters of html:<a, which leaves the key and value pairs; the closing >
    // is no part of them.
    std::string pairs = item.text.substr(7);
    if (!pairs.empty() && pairs.back() == '>')
        pairs.pop_back();
    size_t pos = 0;
    std::string key, value;
    bool has_value = false;
    while (Next_Keyword_Value(pairs, &pos, &key, &value, &has_value))
        if (has_value && strcasecmp(key.c_str(), "name") == 0)
            return value;
    return {};
}
