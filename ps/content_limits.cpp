#include "ps/content_limits.h"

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

}  // namespace

uint64_t PS_ContentMemoryLimit() {
    // Read each time: a tool asks before the interpreter (and with it the
    // configuration) has started.
    const char* value = PS_configvalue("PostScript", "ContentMemoryLimit");
    const long long mb = value && *value ? std::atoll(value) : 0;
    return (mb > 0 ? static_cast<uint64_t>(mb) : DEFAULT_LIMIT_MB) * MB;
}

int32_t PS_ContentAllocCheck(uint64_t bytes) {
    if (bytes < VM_CHUNK_SIZE / 4 || !PS_SafeMode()) return 0;
    const uint64_t in_use = VM_Held(&PS_LocalVM) + VM_Held(&PS_GlobalVM);
    if (in_use + bytes <= PS_ContentMemoryLimit()) return 0;
    PS_Message("ERROR: The document's PostScript asks for more memory than the limit of ",
               (std::to_string(PS_ContentMemoryLimit() / MB) + " MB").c_str());
    return PSE_VMerror;
}
