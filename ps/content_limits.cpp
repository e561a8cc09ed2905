/*
 * Holds document content to one byte limit taken from the configuration. A page is judged by the
 * pixels it would need, an allocation by what the interpreter's three pools hold plus the new
 * request; the two are not added together. A refused page yields a text for the caller, a refused
 * allocation prints a message and returns an error code.
 */
#include "ps/content_limits.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ps/errors.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"

namespace {

constexpr uint64_t DEFAULT_LIMIT_MB = 256;
constexpr uint64_t MB = 1 << 20;
constexpr double PAGE_SIDE_LIMIT = 200 * 72.0;  // points

}  // namespace

uint64_t PS_ContentMemoryLimit() {
    // Read each time: a tool asks before the interpreter (and with it the
    // configuration) has started.
    const char* value = PS_configvalue("PostScript", "ContentMemoryLimit");
    // Text without a leading number reads as 0, so it falls back to the default just as zero and
    // negative values do.
    const long long mb = value && *value ? std::atoll(value) : 0;
    return (mb > 0 ? static_cast<uint64_t>(mb) : DEFAULT_LIMIT_MB) * MB;
}

std::string PS_PageSizeRefusal(double width, double height, double dpi) {
    char text[160];
    // Written so that a NaN fails too.
    if (!(width > 0 && height > 0 && width <= PAGE_SIDE_LIMIT && height <= PAGE_SIDE_LIMIT)) {
        std::snprintf(text, sizeof text, "a page of %.6g x %.6g pt is not a size between 0 and 200 inches a side",
                      width, height);
        return text;
    }
    // Doubles keep a huge dpi from overflowing. 612 x 792 pt at 72 dpi counts as 613 x 793 pixels,
    // 1944436 bytes.
    const double pixels = (width * dpi / 72 + 1) * (height * dpi / 72 + 1);
    if (pixels * 4 <= static_cast<double>(PS_ContentMemoryLimit())) return {};
    std::snprintf(text, sizeof text, "a page of %.0f x %.0f pt at %g dpi takes more memory than the limit of %llu MB",
                  width, height, dpi, static_cast<unsigned long long>(PS_ContentMemoryLimit() / MB));
    return text;
}

int32_t PS_ContentAllocCheck(uint64_t bytes) {
    if (bytes < VM_CHUNK_SIZE / 4 || !PS_SafeMode()) return 0;
    const uint64_t in_use = VM_Held(&PS_LocalVM) + VM_Held(&PS_GlobalVM) + VM_Held(&PS_ContentGlobalVM);
    // A request that lands exactly on the limit still passes.
    if (in_use + bytes <= PS_ContentMemoryLimit()) return 0;
    PS_Message("ERROR: The document's PostScript asks for more memory than the limit of ",
               (std::to_string(PS_ContentMemoryLimit() / MB) + " MB").c_str());
    return PSE_VMerror;
}
