#include "ps/filter_codec.h"

#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"

namespace pellix::ps {
namespace {

FilterDecoder* decoder_of(PSStream* s) { return static_cast<FilterDecoder*>(s->private_data); }
FilterEncoder* encoder_of(PSStream* s) { return static_cast<FilterEncoder*>(s->private_data); }

// Fills the window as far as the data go, as buffered filters do: a
// decoder stopped as soon as it has some output would leave the rest of
// its encoded data, up to its end-of-data mark, unread in the source, and
// a program that makes a new filter on currentfile for every image row
// would then read that rest as PostScript.
int decode_refill(PSStream* s) {
    FilterDecoder* decoder = decoder_of(s);
    s->start = s->cur = s->end = decoder ? decoder->window() : s->buffer;
    if (s->end_of_data || !decoder) return 0;
    size_t total = 0;
    // A codec that neither takes nor gives anything while its source has
    // bytes would spin for ever; twice in a row ends its data instead.
    int idle = 0;
    while (total < FilterDecoder::kWindow) {
        PSStream* source = Filter_Source(s);
        if (!source) decoder->source_lost();
        bool source_ended = !source || !Filter_SourceReady(source);
        std::span<const uint8_t> in;
        if (!source_ended) in = {source->cur, static_cast<size_t>(source->end - source->cur)};
        CodecStep step = decoder->decode(in, {s->start + total, FilterDecoder::kWindow - total}, source_ended);
        if (!source_ended) source->cur += step.consumed;
        total += step.produced;
        if (step.ended || (source_ended && step.produced == 0)) {
            s->end_of_data = 1;
            break;
        }
        idle = step.consumed || step.produced ? 0 : idle + 1;
        if (idle >= 2) {
            s->end_of_data = 1;
            break;
        }
    }
    s->end = s->start + total;
    s->position_base += static_cast<int32_t>(total);
    return static_cast<int>(total);
}

int decode_close(PSStream* s) {
    delete decoder_of(s);
    s->private_data = nullptr;
    return 0;
}

int write_to_target(PSStream* s, const std::vector<uint8_t>& out) {
    PSStream* target = Filter_Source(s);
    if (!target || out.empty()) return 0;
    int rc = PS_write(target, reinterpret_cast<const char*>(out.data()), static_cast<int>(out.size()));
    // A string target stops taking bytes at its end; that is not a failure.
    return target->flush ? rc : 0;
}

int encode_flush(PSStream* s) {
    FilterEncoder* encoder = encoder_of(s);
    int32_t n = static_cast<int32_t>(s->cur - s->start);
    std::vector<uint8_t> out;
    if (encoder && n > 0) encoder->encode({s->start, static_cast<size_t>(n)}, out);
    s->position_base += n;
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    return write_to_target(s, out);
}

int encode_close(PSStream* s) {
    FilterEncoder* encoder = encoder_of(s);
    int rc = 0;
    if (encoder) {
        std::vector<uint8_t> out;
        encoder->finish(out);
        rc = write_to_target(s, out);
        delete encoder;
    }
    s->private_data = nullptr;
    return rc;
}

}  // namespace

CodecMessages FilterMessages() {
    return [](const std::string& text) { PS_Message(text.c_str(), nullptr); };
}

int32_t PeekDecodeOperands(DecodeOperands* ops, int extra, bool dict_allowed) {
    int top = 0;
    if (dict_allowed && PS_ocount > 0 && PS_typeof(PS_top()) == PS_DICT) {
        ops->dict = PS_top().value.dict;
        top = 1;
    }
    top += extra;
    if (PS_ocount <= top) return PSE_stackunderflow;
    ops->source = PS_top(top);
    ops->used = top + 1;
    return 0;
}

int32_t InstallDecoder(PSStream* s, const DecodeOperands& ops, FilterDecoder* decoder) {
    int close_source = 0;
    int32_t error = Filter_CloseSource(ops.dict, &close_source);
    int index = 0, close_index = 0;
    if (!error) error = Prepare_FilterSource(ops.source, &index, &close_index, s->name);
    if (error) {
        delete decoder;
        return error;
    }
    Filter_BindSource(s, index, close_index, close_source != 0);
    s->flags = PS_STREAM_NOWRITE;
    s->private_data = decoder;
    s->refill = decode_refill;
    s->close = decode_close;
    PS_ocount -= ops.used;
    return 0;
}

int32_t InstallEncoder(PSStream* s, const PSObject& target, FilterEncoder* encoder, int used) {
    int index = 0, close_index = 0;
    if (int32_t error = Prepare_FilterTarget(target, &index, &close_index, s->name)) {
        delete encoder;
        return error;
    }
    Filter_BindSource(s, index, close_index, false);
    s->flags = PS_STREAM_NOREAD;
    s->private_data = encoder;
    s->end = s->start + PS_STREAM_BUFFER;
    s->position_base = PS_STREAM_BUFFER;
    s->flush = encode_flush;
    s->close = encode_close;
    PS_ocount -= used;
    return 0;
}

}  // namespace pellix::ps
