// Decoding of JPEG (DCT) data with libjpeg, one row at a time, from bytes
// that arrive in chunks. The DCTDecode filter wraps it around a source
// stream; a copy sink receives every compressed byte handed to libjpeg, so
// that a writer can embed the original data unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace pellix::ps {

class DCTDecoder {
public:
    // Returns the next chunk of the encoded data; an empty span at its end.
    using ChunkSource = std::function<std::span<const uint8_t>()>;
    using MessageSink = std::function<void(const std::string&)>;
    using CopySink = std::function<void(std::span<const uint8_t>)>;

    DCTDecoder(ChunkSource source, MessageSink messages, CopySink copy = {});
    ~DCTDecoder();
    DCTDecoder(const DCTDecoder&) = delete;
    DCTDecoder& operator=(const DCTDecoder&) = delete;

    // Reads the header and starts decompression. False (with messages
    // posted) when the data is not a JPEG image libjpeg can decode.
    bool start();

    int width() const;
    int height() const;
    int components() const;
    std::size_t row_bytes() const;

    // The next row of width() * components() samples, or an empty span when
    // the image has ended or an error stopped it.
    std::span<const uint8_t> next_row();
    int rows_read() const;

    // Finishes decompression; called by the destructor when still open.
    void finish();

    struct State;  // opaque libjpeg state

private:
    std::unique_ptr<State> state_;
};

}  // namespace pellix::ps
