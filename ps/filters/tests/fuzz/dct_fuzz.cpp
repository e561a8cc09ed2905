// libFuzzer target for JPEG decoding through libjpeg with our source
// manager: any bytes must decode or fail cleanly.
// Built only with clang and -DPELLIX_FUZZ=ON; run by hand, for example
//   build-fuzz/ps/filters/dct_fuzz -max_total_time=600
#include "ps/filters/dct_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Hand the data over in chunks of varying size, as a filter's refills do.
    std::size_t next = 0;
    pellix::ps::DCTDecoder decoder(
        [&]() -> std::span<const uint8_t> {
            std::size_t n = std::min<std::size_t>(1 + next % 97, size - next);
            std::span<const uint8_t> piece(data + next, n);
            next += n;
            return piece;
        },
        [](const std::string&) {});
    if (!decoder.start())
        return 0;
    // libjpeg's dimensions come from the header; bound the work per input.
    if (std::size_t(decoder.width()) * std::size_t(decoder.height()) > (std::size_t(1) << 22))
        return 0;
    while (!decoder.next_row().empty()) {
    }
    return 0;
}
