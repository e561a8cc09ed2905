// libFuzzer target for the scanner: any bytes, read as PostScript text and
// as a compiled VM file, must give tokens or an error, never a crash.
// Built only with clang and -DPELLIX_FUZZ=ON; run by hand, for example
//   build-fuzz/ps/ps_scanner_fuzz -max_total_time=600
#include <cstddef>
#include <cstdint>

#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/tokenmode.h"
#include "ps/vm.h"

namespace {

int quiet(const char*, const char*) { return 1; }

void scan_all(PSStream* s) {
    PSObject token;
    for (int n = 0; n < 100000 && PS_token(s, &token, 1) == 0; ++n) PS_objtext(token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        PS_SetMessageHook(quiet);
        return PS_Init("fuzz", nullptr, 0) == 1;
    }();
    if (!started || size > (1u << 20)) return 0;
    int level = VM_Save(&PS_LocalVM);
    int index;
    if (PS_stringfile(data, static_cast<int32_t>(size), &index) == 0) {
        scan_all(PS_fileptr(index));
        PS_closefile(index);
    }
    if (PS_stringfile(data, static_cast<int32_t>(size), &index) == 0) {
        PSStream* s = PS_fileptr(index);
        if (VM_ReadTokenHeader(s) == 0) {
            s->flags |= 1;
            scan_all(s);
        }
        VM_FreeTokenTables();
        PS_closefile(index);
    }
    PS_ResetStacks();
    if (level >= 0) VM_Restore(&PS_LocalVM, level);
    return 0;
}
