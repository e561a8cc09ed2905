// Glue between the byte codecs of ps/filters and the stream records: a
// decode filter's refill runs its codec from the source's buffer into the
// slot's buffer; an encode filter's flush runs its codec over the slot's
// buffer and writes the result to the target.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ps/filter.h"
#include "ps/filters/codec.h"

namespace pellix::ps {

// Posts a codec's message through the kernel's message output.
CodecMessages FilterMessages();

// A decoder behind a filter slot (private_data), destroyed at close.
//
// Its refill fills a window of its own rather than the slot's 256 bytes:
// the codecs pay a fixed cost per call (zlib's above all), and a 4 KB
// window makes Flate decoding about 1.4 times as fast, while the stream's
// positions and its reading stay exactly as with the smaller buffer.
class FilterDecoder {
public:
    static constexpr size_t kWindow = 4096;
    virtual ~FilterDecoder() = default;
    virtual CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended) = 0;
    // Told when the source is gone (closed, or its slot handed out again)
    // before the data ended.
    virtual void source_lost() {}
    uint8_t* window() { return window_.data(); }

private:
    std::vector<uint8_t> window_ = std::vector<uint8_t>(kWindow);
};

template <class Codec>
class FilterDecoderOf : public FilterDecoder {
public:
    template <class... Args>
    explicit FilterDecoderOf(Args&&... args) : codec_(std::forward<Args>(args)...) {}
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended) override {
        return codec_.decode(in, out, source_ended);
    }

private:
    Codec codec_;
};

// An encoder behind a filter slot: appends the encoding of the data to out.
class FilterEncoder {
public:
    virtual ~FilterEncoder() = default;
    virtual void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) = 0;
    // The tail written at close.
    virtual void finish(std::vector<uint8_t>& out) = 0;
};

// The operands of a decode filter: the source below an optional
// parameter dictionary.
struct DecodeOperands {
    PSObject source;
    const PSDict* dict = nullptr;
    int used = 0;  // operands to pop
};
// Reads the source and the optional dictionary (with extra operands of
// the filter's own between them, counted from the top) without popping.
int32_t PeekDecodeOperands(DecodeOperands* ops, int extra = 0, bool dict_allowed = true);

// Binds the source of ops to the slot (reading CloseSource from the
// dictionary), makes it a read-only filter over decoder, and pops the
// operands. On failure the decoder is deleted and nothing is popped.
int32_t InstallDecoder(PSStream* s, const DecodeOperands& ops, FilterDecoder* decoder);

// Binds the target and makes the slot a write-only filter over encoder
// (the target's bytes go out on every flush); pops `used` operands. On
// failure the encoder is deleted and nothing is popped.
int32_t InstallEncoder(PSStream* s, const PSObject& target, FilterEncoder* encoder, int used);

}  // namespace pellix::ps
