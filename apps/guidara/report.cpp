#include "apps/guidara/report.h"

#include "lokadis/lokadis.h"
#include "platform/message_text.h"

#include <cstring>
#include <string>

namespace guidara {

int GuidaraMessageKind(const char* text) {
    if (!std::strncmp(text, "Run", 3) || !std::strncmp(text, "Open", 4) || !std::strncmp(text, "Launch", 6))
        return LKD_KIND_RUN;
    if (std::strstr(text, "WARNING"))
        return LKD_KIND_WARNING;
    if (std::strstr(text, "ERROR"))
        return LKD_KIND_ERROR;
    return LKD_KIND_PLAIN;
}

void ReportMessage(const char* text, const char* more) {
    constexpr std::size_t kLimit = 255;
    // The detail is a path, a keyword or a command line: its control bytes
    // are shown escaped.
    std::string joined = text ? text : "";
    if (more)
        joined += pellix::platform::escape_control_bytes(more);
    if (joined.size() > kLimit)
        joined.resize(kLimit);
    LKDMessage("Guidara: ", joined.c_str(), GuidaraMessageKind(joined.c_str()));
}

}  // namespace guidara
