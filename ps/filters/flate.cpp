#include "ps/filters/flate.h"

#include <zlib.h>

namespace pellix::ps {

struct FlateDecoder::State {
    z_stream z{};
    bool ready = false;
    bool ended = false;
    CodecMessages messages;
};

struct FlateEncoder::State {
    z_stream z{};
    int level = Z_DEFAULT_COMPRESSION;
    bool ready = false;
    bool finished = false;
    CodecMessages messages;
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (ready)
            deflateEnd(&z);
    }
};

namespace {

const char* inflate_problem(int rc) {
    switch (rc) {
    case Z_NEED_DICT:
        return "dict request is unsupported";
    case Z_BUF_ERROR:
        return "not enought buffer room";
    case Z_MEM_ERROR:
        return "out of memory";
    case Z_DATA_ERROR:
        return "input data corrupted";
    case Z_STREAM_ERROR:
        return "inconsistent stream structure";
    default:
        return "unknown ZLIB error code";
    }
}

// The deflate state of the last encoder that ended, reset, for the next
// one of its level: a document writes a content stream a page, and a new
// state's allocation and clearing for each was a twentieth of a long
// export's deflate. The state holds its own address (zlib checks it), so
// the whole record is kept.
thread_local std::unique_ptr<FlateEncoder::State> spare_encoder;

}  // namespace

FlateDecoder::FlateDecoder(CodecMessages messages) : state_(std::make_unique<State>()) {
    state_->messages = std::move(messages);
    state_->ready = inflateInit(&state_->z) == Z_OK;
    if (!state_->ready)
        state_->messages("ERROR: FlateDecode_Read out of memory");
}

FlateDecoder::~FlateDecoder() {
    if (state_->ready)
        inflateEnd(&state_->z);
}

CodecStep FlateDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out,
                               bool source_ended) {
    State& s = *state_;
    CodecStep step;
    if (!s.ready || s.ended) {
        step.ended = true;
        return step;
    }
    s.z.next_in = const_cast<Bytef*>(in.data());
    s.z.avail_in = static_cast<uInt>(in.size());
    s.z.next_out = out.data();
    s.z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&s.z, Z_NO_FLUSH);
    step.consumed = in.size() - s.z.avail_in;
    step.produced = out.size() - s.z.avail_out;
    if (rc == Z_STREAM_END) {
        s.ended = true;
    } else if (rc == Z_BUF_ERROR && step.produced == 0 && step.consumed == 0) {
        // No progress: more input is needed, unless there is none.
        if (source_ended && in.empty())
            s.ended = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        s.messages(std::string("ERROR: FlateDecode_Read ") + inflate_problem(rc));
        s.ended = true;
    }
    if (source_ended && step.consumed == in.size() && step.produced < out.size() && !s.ended)
        s.ended = true;  // the source ended before the zlib stream did
    step.ended = s.ended;
    return step;
}

FlateEncoder::FlateEncoder(int level, CodecMessages messages) {
    if (level < 0 || level > 9)
        level = Z_DEFAULT_COMPRESSION;
    if (spare_encoder && spare_encoder->level == level) {
        state_ = std::move(spare_encoder);
        state_->messages = std::move(messages);
        return;
    }
    state_ = std::make_unique<State>();
    state_->messages = std::move(messages);
    state_->level = level;
    state_->ready = deflateInit(&state_->z, level) == Z_OK;
    if (!state_->ready)
        state_->messages("ERROR:Error in deflate algorithm");
}

FlateEncoder::~FlateEncoder() {
    // deflateReset leaves the state as deflateInit made it, window and
    // buffers kept.
    if (state_->ready && deflateReset(&state_->z) == Z_OK) {
        state_->finished = false;
        state_->messages = nullptr;
        spare_encoder = std::move(state_);
    }
}

void FlateEncoder::encode(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
    State& s = *state_;
    if (!s.ready || s.finished)
        return;
    s.z.next_in = const_cast<Bytef*>(data.data());
    s.z.avail_in = static_cast<uInt>(data.size());
    uint8_t chunk[16384];
    do {
        s.z.next_out = chunk;
        s.z.avail_out = sizeof chunk;
        deflate(&s.z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - s.z.avail_out));
    } while (s.z.avail_in > 0 || s.z.avail_out == 0);
}

void FlateEncoder::finish(std::vector<uint8_t>& out) {
    State& s = *state_;
    if (!s.ready || s.finished)
        return;
    s.z.next_in = nullptr;
    s.z.avail_in = 0;
    uint8_t chunk[16384];
    int rc;
    do {
        s.z.next_out = chunk;
        s.z.avail_out = sizeof chunk;
        rc = deflate(&s.z, Z_FINISH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - s.z.avail_out));
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END)
        s.messages("ERROR:Error in deflate algorithm");
    s.finished = true;
}

}  // namespace pellix::ps
