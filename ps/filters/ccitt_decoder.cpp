#include "ps/filters/ccitt_decoder.h"

#include "ps/filters/ccitt_codes.h"

#include <algorithm>
#include <cstdio>

namespace pellix::ps {

using namespace ccitt;

namespace {

std::string hex_text(const char* format, uint32_t value) {
    char text[80];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

}  // namespace

CCITTFaxDecoder::CCITTFaxDecoder(const CCITTFaxParams& params, ByteSource source,
                                 ErrorSink errors)
    : params_(params),
      columns_(std::clamp(params.columns, 1, 1 << 20)),
      source_(std::move(source)),
      errors_(std::move(errors)) {
    // The row before the first is all white: its only change is the end.
    reference_ = {columns_, columns_};
    coding_.reserve(static_cast<std::size_t>(columns_) + 2);
}

uint32_t CCITTFaxDecoder::peek(int n) {
    while (bit_count_ < n && !source_done_) {
        int byte = source_();
        if (byte < 0) {
            source_done_ = true;
            break;
        }
        bits_ = (bits_ << 8) | static_cast<uint8_t>(byte);
        bit_count_ += 8;
    }
    // Past the end of the data the stream reads as zero bits.
    uint64_t value = bit_count_ >= n ? bits_ >> (bit_count_ - n) : bits_ << (n - bit_count_);
    return static_cast<uint32_t>(value & ((uint64_t{1} << n) - 1));
}

void CCITTFaxDecoder::skip(int n) {
    bit_count_ = std::max(0, bit_count_ - n);
    bits_ &= (uint64_t{1} << bit_count_) - 1;
}

void CCITTFaxDecoder::align_to_byte() { skip(bit_count_ % 8); }

bool CCITTFaxDecoder::exhausted() {
    peek(1);
    return source_done_ && bit_count_ == 0;
}

void CCITTFaxDecoder::fail(const std::string& text) {
    errors_("CCITTFaxDecode CCITTFax_error: " + text);
    ended_ = true;
}

// Fill bits (zeros) and an EOL mark the end of a row; twelve zero bits
// never start a code of a row.
bool CCITTFaxDecoder::at_row_end_marker() { return peek(kEolBits) <= kEolCode; }

void CCITTFaxDecoder::add_change(int position) {
    position = std::clamp(position, 0, columns_);
    if (!coding_.empty() && position < coding_.back())
        position = coding_.back();
    coding_.push_back(position);
}

// Positions the reader at the start of the next row's codes: skips fill and
// EOL codes, reads the one/two-dimensional tag of mixed coding, and tells
// whether the data goes on.
bool CCITTFaxDecoder::start_row(bool& two_dimensional) {
    if (params_.rows > 0 && rows_decoded_ >= params_.rows)
        return false;
    // Byte-aligned rows start on a byte; with EOLs it is the EOL that ends
    // on a byte, after fill bits (aligning first would cut into it).
    if (params_.encoded_byte_align && !params_.end_of_line)
        align_to_byte();

    int eols = 0;
    while (true) {
        if (exhausted())
            return false;
        uint32_t window = peek(kEolBits);
        if (window == kEolCode) {
            skip(kEolBits);
            ++eols;
            if (params_.k > 0) {
                // In mixed coding a tag bit follows each EOL; an EOL right
                // after the tag is the return to control (end of block).
                if ((peek(kEolBits + 1) & 0xFFF) == kEolCode && params_.end_of_block)
                    return false;
                two_dimensional = peek(1) == 0;
                skip(1);
                return !exhausted();
            }
            continue;
        }
        if (window == 0) {
            skip(1);  // fill bit
            continue;
        }
        break;
    }
    // Two EOLs in a row end the block (EOFB in T.6, RTC in T.4).
    if (eols >= 2 && params_.end_of_block)
        return false;
    // Two-dimensional rows start on a byte even after their EOL.
    if (params_.encoded_byte_align && params_.k < 0 && eols > 0)
        align_to_byte();
    if (params_.k > 0) {
        // Without an EOL there is no tag bit: a one-dimensional row is
        // followed by K - 1 two-dimensional ones.
        two_dimensional = rows_decoded_ % params_.k != 0;
    } else {
        two_dimensional = params_.k < 0;
    }
    return !exhausted();
}

int CCITTFaxDecoder::read_run(bool white, bool& bad) {
    int run = 0;
    while (true) {
        uint32_t window = peek(kLookAheadBits);
        const RunCode& code = white ? white_code(window) : black_code(window);
        if (code.length == 0) {
            fail(hex_text(white ? "Bad white code (%04x) in CCITTFax stream"
                                : "Bad black code (%04x) in CCITTFax stream",
                          window));
            bad = true;
            return run;
        }
        skip(code.length);
        run = std::min(run + code.run, columns_ + 2560);
        if (code.run < 64)
            return run;
    }
}

int CCITTFaxDecoder::decode_one_dimensional() {
    int position = 0;
    bool white = true;
    while (position < columns_) {
        if (at_row_end_marker())
            break;
        bool bad = false;
        position += read_run(white, bad);
        if (bad)
            return -1;
        add_change(position);
        white = !white;
    }
    return position;
}

int CCITTFaxDecoder::decode_two_dimensional() {
    int a0 = -1;  // before the first pixel
    bool white = true;
    std::size_t b = 0;  // index into reference_ near b1
    while (a0 < columns_) {
        if (at_row_end_marker())
            break;
        // b1: first change on the reference row right of a0 to the colour
        // opposite a0's (even entries change to black, odd ones to white).
        while (b > 0 && reference_[b - 1] > a0)
            --b;
        while (reference_[b] <= a0 || (b % 2 == 0) != white)
            ++b;  // the end markers at columns_ stop this
        const int b1 = reference_[b];
        const int b2 = reference_[std::min(b + 1, reference_.size() - 1)];

        uint32_t window = peek(kLookAheadBits);
        const ModeCode& code = mode_code(window);
        switch (code.mode) {
        case Mode::Pass:
            skip(code.length);
            a0 = b2;
            break;
        case Mode::Horizontal: {
            skip(code.length);
            bool bad = false;
            int start = std::max(a0, 0);
            int a1 = start + read_run(white, bad);
            if (bad)
                return -1;
            int a2 = a1 + read_run(!white, bad);
            if (bad)
                return -1;
            add_change(a1);
            add_change(a2);
            if (a2 > columns_)
                return a2;  // an overlong row
            a0 = a2;
            break;
        }
        case Mode::Vertical: {
            skip(code.length);
            int a1 = b1 + code.offset;
            if (a1 < std::max(a0, 0) || a1 > columns_) {
                fail(hex_text("Bad 2D code %04x in CCITTFax stream", window));
                return -1;
            }
            add_change(a1);
            a0 = a1;
            white = !white;
            break;
        }
        case Mode::Invalid:
        case Mode::Extension:
            fail(hex_text("Bad two dim code (%04x) in CCITTFax stream", window));
            return -1;
        }
    }
    return std::max(a0, 0);
}

bool CCITTFaxDecoder::next_row(std::vector<uint8_t>& row) {
    if (ended_)
        return false;
    bool two_dimensional = false;
    if (!start_row(two_dimensional)) {
        ended_ = true;
        return false;
    }

    coding_.clear();
    int end = two_dimensional ? decode_two_dimensional() : decode_one_dimensional();
    if (end < 0) {
        // A bad code ends the data; what was decoded of the row still shows.
        if (coding_.empty())
            return false;
    } else if (end != columns_) {
        char text[64];
        std::snprintf(text, sizeof text, "CCITTFax row is wrong length (%d)", end);
        errors_(std::string("CCITTFaxDecode CCITTFax_error: ") + text);
    }

    // Changes at the right edge only say "the row ends here"; the end
    // markers below stand for them.
    while (!coding_.empty() && coding_.back() >= columns_)
        coding_.pop_back();
    coding_.push_back(columns_);
    coding_.push_back(columns_);
    emit(row);
    std::swap(reference_, coding_);
    ++rows_decoded_;
    return true;
}

void CCITTFaxDecoder::emit(std::vector<uint8_t>& row) const {
    const uint8_t white_byte = params_.black_is_1 ? 0x00 : 0xFF;
    row.assign(static_cast<std::size_t>(row_bytes()), white_byte);
    for (std::size_t i = 0; i + 1 < coding_.size(); i += 2) {
        int from = coding_[i], to = std::min(coding_[i + 1], columns_);
        for (int x = from; x < to; ++x) {
            uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            row[static_cast<std::size_t>(x >> 3)] ^= bit;  // white -> black
        }
    }
}

}  // namespace pellix::ps
