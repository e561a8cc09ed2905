#include "dvi/display_list.h"

bool Add_Display_Item(std::vector<DisplayItem>* list, const DisplayItem& item)
{
    if (!list || static_cast<int>(list->size()) >= DISPLAY_LIST_LIMIT)
        return false;
    list->push_back(item);
    return true;
}

std::string Display_Link_Text(const std::string& target)
{
    const char quote = target.find('"') == std::string::npos ? '"' : '\'';
    if (target.find(quote) != std::string::npos)
        return {};
    return std::string("html:<a href=") + quote + target + quote + ">";
}
