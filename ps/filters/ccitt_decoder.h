// Decoding of CCITT Group 3 and Group 4 fax data (ITU-T T.4 and T.6) into
// packed rows of pixels, independent of where the bytes come from. The
// CCITTFaxDecode filter wraps it around a source stream.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellix::ps {

struct CCITTFaxParams {
    int k = 0;                      // <0 two-dimensional, 0 one-dimensional, >0 mixed
    bool encoded_byte_align = false;
    bool end_of_line = false;       // rows are preceded by EOL codes
    int columns = 1728;
    int rows = 0;                   // 0: until the data ends
    bool end_of_block = true;
    bool black_is_1 = false;
};

class CCITTFaxDecoder {
public:
    // Returns the next byte of the encoded data, or -1 at its end.
    using ByteSource = std::function<int()>;
    // Receives the text of each problem found in the data.
    using ErrorSink = std::function<void(const std::string&)>;

    CCITTFaxDecoder(const CCITTFaxParams& params, ByteSource source, ErrorSink errors);

    // Decodes the next row into `row`: (columns + 7) / 8 bytes, white as 1
    // and black as 0 (inverted with black_is_1), the last byte padded with
    // white. Returns false when the data has ended.
    bool next_row(std::vector<uint8_t>& row);

    int rows_decoded() const { return rows_decoded_; }
    int row_bytes() const { return (columns_ + 7) / 8; }

private:
    // Bit reader, most significant bit first.
    uint32_t peek(int n);
    void skip(int n);
    void align_to_byte();
    bool exhausted();

    bool start_row(bool& two_dimensional);
    // Each returns the position where the row ended, or -1 after a bad code.
    int decode_one_dimensional();
    int decode_two_dimensional();
    int read_run(bool white, bool& bad);
    bool at_row_end_marker();
    void add_change(int position);
    void fail(const std::string& text);
    void emit(std::vector<uint8_t>& row) const;

    CCITTFaxParams params_;
    int columns_;
    ByteSource source_;
    ErrorSink errors_;

    uint64_t bits_ = 0;
    int bit_count_ = 0;
    bool source_done_ = false;

    // Changing elements: the position of each colour change of a row,
    // starting with a change to black, followed by end markers at columns_.
    std::vector<int> reference_;
    std::vector<int> coding_;
    bool ended_ = false;
    int rows_decoded_ = 0;
};

}  // namespace pellix::ps
