/*
 * Turns kernel messages into lines of the message window. App_MessageContext asks the context
 * source where the program stands, compares the answer with the place it last saw and prints a
 * context line on a change; both lines then go through App_PrintMessage, which joins text and
 * suffix, removes a colour escape and chooses the kind.
 */
#include "shell/app_messages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dvi/dvi_message.h"
#include "lokadis/lokadis.h"
#include "ps/message.h"
#include "shell/shell_post.h"

namespace {

constexpr int MESSAGE_LIMIT = 255;

AppDVIContext no_document() { return AppDVIContext{nullptr, nullptr, 0, -1, 0}; }

AppDVIContextSource context_source = no_document;
const void* seen_document = nullptr;
int seen_page = -1;
// Forces a context line before the first message, even when there is no document and the values
// above already match.
bool seen_any = false;

// Cuts the colour escape out of message in place; true with the colour
// when the escape ends in 'C'.
bool take_colour_escape(char* message, int* kind) {
    // With ESC written for byte 27, "ESC255,0,0CHello" becomes "Hello" in red. Numbers left out
    // stay 0, so "ESC255C" is the same red. Only the first escape is cut.
    char* esc = std::strchr(message, 27);
    if (!esc) return false;
    char* end = esc + 1;
    while (*end && (std::isdigit(static_cast<unsigned char>(*end)) || *end == ',')) ++end;
    const char terminator = *end;
    int rgb[3] = {0, 0, 0};
    const char* number = esc + 1;
    for (int i = 0; i < 3 && number < end; ++i) {
        rgb[i] = std::atoi(number);
        const char* comma = static_cast<const char*>(std::memchr(number, ',', static_cast<size_t>(end - number)));
        if (!comma) break;
        number = comma + 1;
    }
    char* rest = terminator ? end + 1 : end;
    std::memmove(esc, rest, std::strlen(rest) + 1);
    // With another ending the escape is gone but kind is not set, so the caller has to choose one.
    if (terminator != 'C') return false;
    *kind = LKD_COLOUR_KIND(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
    return true;
}

// The first match wins and case counts: a text with both "INFO" and "ERROR" gets LKD_KIND_RUN.
int kind_of(const char* message) {
    if (std::strstr(message, "Run") || std::strstr(message, "INFO")) return LKD_KIND_RUN;
    if (std::strstr(message, "WARNING")) return LKD_KIND_WARNING;
    if (std::strstr(message, "ERROR")) return LKD_KIND_ERROR;
    return LKD_KIND_PLAIN;
}

}  // namespace

// Passing null brings back no_document, so the source can be called without a check.
void App_SetDVIContextSource(AppDVIContextSource source) { context_source = source ? source : no_document; }

int App_PrintMessage(const char* text, const char* suffix) {
    char message[MESSAGE_LIMIT + 1];
    std::snprintf(message, sizeof message, "%.255s", text ? text : "");
    const size_t used = std::strlen(message);
    // The suffix gets what the text leaves: after 100 bytes 155 remain, after 255 none.
    std::snprintf(message + used, sizeof message - used, "%s", suffix ? suffix : "");
    int kind;
    if (!take_colour_escape(message, &kind)) kind = kind_of(message);
    return LKDMessage(Shell_MessagePrefix(), message, kind);
}

int App_MessageContext(const char* text, const char* suffix) {
    const AppDVIContext now = context_source();
    // Documents are compared by address, not by file name.
    if (!seen_any || now.document != seen_document || now.page_index != seen_page) {
        seen_any = true;
        seen_document = now.document;
        seen_page = now.page_index;
        char line[MESSAGE_LIMIT + 1];
        if (!now.document)
            std::snprintf(line, sizeof line, "Out of any DVI file context");
        else if (now.page_index < 0)
            std::snprintf(line, sizeof line, "%s", now.file_name ? now.file_name : "");
        else
            std::snprintf(line, sizeof line, "%s %ld/%d of %d", now.file_name ? now.file_name : "", now.count0,
                          now.page_index + 1, now.page_count);
        App_PrintMessage(line, nullptr);
    }
    return App_PrintMessage(text, suffix);
}

void App_SendDVIMessagesToKernel() {
    DVI_Set_Message_Sink([](const std::string& text, void*) { PS_Message(text.c_str(), nullptr); }, nullptr);
}
