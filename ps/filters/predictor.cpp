/*
 * Rebuilds rows in a buffer of one row and hands them out in pieces that fit the caller's output.
 * decode gathers input in row_ until the row is full, has decode_row undo the prediction in place,
 * then copies the result out before it takes more input, so one buffer serves both. above_ carries
 * the last decoded row to the PNG filters of the next one. Because all progress lives in members,
 * rows may straddle calls at any byte, and a decoder serves one stream from its start.
 */
#include "ps/filters/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pellix::ps {
namespace {

// The candidate nearest to left + above - upper_left wins, and ties go to left, then above. With
// 10, 20 and 15 the estimate is 15, at distances 5, 5 and 0, so upper_left is returned. The sums
// need int, as they can leave the range of a byte.
uint8_t paeth(int left, int above, int upper_left) {
    int p = left + above - upper_left;
    int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upper_left);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(pb <= pc ? above : upper_left);
}

}  // namespace

PredictorDecoder::PredictorDecoder(const PredictorParams& params, CodecMessages messages)
    : params_(params), messages_(std::move(messages)) {
    const std::size_t bits_per_pixel = std::size_t(params.colors) * std::size_t(params.bits_per_component);
    // Rows are padded to whole bytes: 388 columns of 3 colours at 2 bits are 2328 bits, or 291
    // bytes.
    row_bytes_ = (bits_per_pixel * std::size_t(params.columns) + 7) / 8;
    pixel_bytes_ = std::max<std::size_t>(1, bits_per_pixel / 8);
    png_ = params.predictor >= 10;
    // The PNG tag takes one more byte in front. above_ starts as zeros, which is what the filters
    // expect above the first row.
    row_.assign(row_bytes_ + (png_ ? 1 : 0), 0);
    above_.assign(row_bytes_, 0);
}

void PredictorDecoder::decode_row() {
    uint8_t* cur = png_ ? &row_[1] : row_.data();
    const std::size_t n = row_bytes_;
    const std::size_t bpp = pixel_bytes_;
    if (!png_) {
        if (params_.predictor == 2) {
            const int bpc = params_.bits_per_component;
            if (bpc == 8) {
                for (std::size_t i = bpp; i < n; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + cur[i - bpp]);
            } else if (bpc == 16) {
                for (std::size_t i = bpp; i + 1 < n; i += 2) {
                    // The two bytes are added as one big-endian number so that a carry reaches the
                    // high byte: 0x01FF + 0x0001 gives 0x0200.
                    unsigned v = (unsigned(cur[i]) << 8 | cur[i + 1]) +
                                 (unsigned(cur[i - bpp]) << 8 | cur[i - bpp + 1]);
                    cur[i] = static_cast<uint8_t>(v >> 8);
                    cur[i + 1] = static_cast<uint8_t>(v);
                }
            } else {
                // Components below 8 bits: add each sample to the one a pixel
                // to its left, within the component's width.
                const unsigned mask = (1u << bpc) - 1;
                // Counting samples rather than bytes keeps the padding bits at the row's end out
                // of the sums.
                const std::size_t samples = std::size_t(params_.columns) * std::size_t(params_.colors);
                auto get = [&](std::size_t s) {
                    std::size_t bit = s * std::size_t(bpc);
                    return (cur[bit / 8] >> (8 - bpc - bit % 8)) & mask;
                };
                auto set = [&](std::size_t s, unsigned v) {
                    std::size_t bit = s * std::size_t(bpc);
                    unsigned shift = unsigned(8 - bpc - int(bit % 8));
                    // The mask drops the carry and spares the other samples in the byte: at 4
                    // bits, 9 + 12 = 21 is stored as 5.
                    cur[bit / 8] = static_cast<uint8_t>((cur[bit / 8] & ~(mask << shift)) | ((v & mask) << shift));
                };
                // Left to right, so that the sample a pixel back is already decoded when it is
                // added.
                for (std::size_t s = std::size_t(params_.colors); s < samples; ++s)
                    set(s, get(s) + get(s - std::size_t(params_.colors)));
            }
        }
        return;
    }
    const uint8_t* up = above_.data();
    switch (row_[0]) {
    case 0:
        break;
    case 1:
        for (std::size_t i = bpp; i < n; ++i)
            cur[i] = static_cast<uint8_t>(cur[i] + cur[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            cur[i] = static_cast<uint8_t>(cur[i] + up[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < n; ++i) {
            // The first pixel has no left neighbour and counts it as 0; the int sum below cannot
            // wrap before it is halved.
            int left = i >= bpp ? cur[i - bpp] : 0;
            cur[i] = static_cast<uint8_t>(cur[i] + (left + up[i]) / 2);
        }
        break;
    case 4:
        for (std::size_t i = 0; i < n; ++i) {
            int left = i >= bpp ? cur[i - bpp] : 0;
            int upper_left = i >= bpp ? up[i - bpp] : 0;
            cur[i] = static_cast<uint8_t>(cur[i] + paeth(left, up[i], upper_left));
        }
        break;
    default:
        messages_("WARNING: Unknown Predictor function: " + std::to_string(row_[0]));
        break;
    }
    std::memcpy(above_.data(), cur, n);
}

CodecStep PredictorDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                                   bool source_ended) {
    CodecStep step;
    const std::size_t offset = png_ ? 1 : 0;
    while (step.produced < out.size()) {
        if (row_ready_) {
            std::size_t n = std::min(ready_bytes_ - out_pos_, out.size() - step.produced);
            std::memcpy(&out[step.produced], &row_[offset + out_pos_], n);
            out_pos_ += n;
            step.produced += n;
            if (out_pos_ == ready_bytes_) {
                row_ready_ = false;
                filled_ = 0;
            }
            continue;
        }
        if (ended_)
            break;
        std::size_t n = std::min(row_.size() - filled_, in.size() - step.consumed);
        // The row still has room here, so zero means that the input is used up.
        if (n == 0) {
            if (source_ended && step.consumed == in.size()) {
                // A last partial row is decoded as far as it goes.
                if (filled_ > offset) {
                    // Clears what the row before left behind; ready_bytes_ then keeps this filling
                    // out of the output.
                    std::memset(&row_[filled_], 0, row_.size() - filled_);
                    decode_row();
                    row_ready_ = true;
                    out_pos_ = 0;
                    ready_bytes_ = filled_ - offset;
                }
                ended_ = true;
                if (row_ready_)
                    continue;
            }
            break;
        }
        std::memcpy(&row_[filled_], &in[step.consumed], n);
        filled_ += n;
        step.consumed += n;
        if (filled_ == row_.size()) {
            decode_row();
            row_ready_ = true;
            ready_bytes_ = row_bytes_;
            out_pos_ = 0;
        }
    }
    step.ended = ended_ && !row_ready_;
    return step;
}

}  // namespace pellix::ps
