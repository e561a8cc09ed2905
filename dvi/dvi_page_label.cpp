/*
 * Turns a page label into a 0-based page index. The number parsed after the label's first five
 * characters is either the index itself, checked against the page count, or a \count0 searched for
 * in the document's table.
 */
#include "dvi/dvi_page_label.h"

#include <cctype>

#include "dvi/dvi_message.h"

int Leading_Number(const char* text)
{
    long long value = 0;
    int sign = 1;
    if (*text == '-' || *text == '+')
        sign = *text++ == '-' ? -1 : 1;
    // Digits beyond the cap are passed over, so value stays below 10^13 and cannot overflow before
    // the clamp.
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        if (value < 1000000000000LL)
            value = value * 10 + (*text - '0');
    value *= sign;
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483647LL)
        return -2147483647;
    return static_cast<int>(value);
}

int DVI_Page_By_Number(const DVI_Document* document, const std::string& text)
{
    if (!document)
        return -1;
    if (text.rfind("page=", 0) == 0) {
        DVI_Message("Check range of Absolute Page Specification: " + text);
        int page = Leading_Number(text.c_str() + 5);
        return page >= 0 && page < document->page_count ? page : -1;
    }
    // Shorter text would put c_str() + 5 past the terminator.
    if (text.size() < 5)
        return -1;
    DVI_Message("Scanning DVI Page Index to search logical page: " + text);
    int count0 = Leading_Number(text.c_str() + 5);
    for (int page = 0; page < document->page_count && page < static_cast<int>(document->page_count0.size()); ++page)
        if (document->page_count0[page] == count0)
            return page;
    return -1;
}
