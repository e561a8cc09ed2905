// libFuzzer target for the fax decoder: any bytes, under parameters taken
// from the first bytes, must decode or end cleanly, never crash or hang.
// Built only with clang and -DPELLIX_FUZZ=ON; run by hand, for example
//   build-fuzz/ps/filters/ccitt_fuzz -max_total_time=600
#include "ps/filters/ccitt_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    pellix::ps::CCITTFaxParams params;
    params.k = static_cast<int>(data[0] % 5) - 2;
    params.columns = 1 + ((data[1] << 8 | data[2]) % 2600);
    params.encoded_byte_align = data[3] & 1;
    params.end_of_line = data[3] & 2;
    params.black_is_1 = data[3] & 4;
    params.end_of_block = !(data[3] & 8);
    params.rows = (data[3] & 16) ? data[3] >> 5 : 0;
    std::size_t next = 4;
    pellix::ps::CCITTFaxDecoder decoder(
        params, [&] { return next < size ? int(data[next++]) : -1; }, [](const std::string&) {});
    std::vector<uint8_t> row;
    // Every row takes at least one bit of input, so this ends.
    for (std::size_t rows = 0; rows <= 8 * size + 1 && decoder.next_row(row); ++rows) {
    }
    return 0;
}
