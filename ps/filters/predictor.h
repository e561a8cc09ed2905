// Undoing the predictors of FlateDecode and LZWDecode data: TIFF predictor
// 2 and the PNG row filters (predictors 10-15, each row tagged with its own
// filter: None, Sub, Up, Average, Paeth), for 1 to 16 bits per component.
#pragma once

#include "ps/filters/codec.h"

#include <vector>

namespace pellix::ps {

struct PredictorParams {
    int predictor = 1;   // 1 none, 2 TIFF, 10-15 PNG
    int columns = 1;
    int colors = 1;
    int bits_per_component = 8;
};

class PredictorDecoder {
public:
    PredictorDecoder(const PredictorParams& params, CodecMessages messages);

    // Takes encoded rows from `in` and writes decoded rows to `out`.
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

    std::size_t row_bytes() const { return row_bytes_; }

private:
    void decode_row();

    PredictorParams params_;
    CodecMessages messages_;
    std::size_t row_bytes_;
    std::size_t pixel_bytes_;     // bytes to the left neighbour (at least 1)
    bool png_;
    std::vector<uint8_t> row_;    // the row being filled (with its tag byte for PNG)
    std::vector<uint8_t> above_;  // the previous decoded row
    std::size_t filled_ = 0;
    std::size_t out_pos_ = 0;     // how much of the decoded row was handed out
    std::size_t ready_bytes_ = 0; // bytes of the decoded row to hand out
    bool row_ready_ = false;
    bool ended_ = false;
};

}  // namespace pellix::ps
