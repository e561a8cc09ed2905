// Constructors of the decode filters over the byte codecs.
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/filter_codec.h"
#include "ps/filters/ascii85_decode.h"
#include "ps/filters/asciihex_decode.h"
#include "ps/filters/eexec.h"
#include "ps/filters/flate.h"
#include "ps/filters/lzw_decode.h"
#include "ps/filters/pfb_decode.h"
#include "ps/filters/predictor.h"
#include "ps/filters/runlength_decode.h"
#include "ps/filters/subfile_decode.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace pellix::ps;

namespace {

// A decompressor (Flate or LZW) followed by the predictor: the decompressed
// bytes pass through a middle buffer so that either side can stop at any
// byte.
template <class Codec>
class Predicted : public FilterDecoder {
public:
    explicit Predicted(const PredictorParams& params)
        : codec_(FilterMessages()), predictor_(params, FilterMessages()), middle_(4096) {}

    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended) override {
        CodecStep result;
        while (result.produced < out.size()) {
            if (middle_pos_ == middle_len_ && !codec_ended_) {
                CodecStep step = codec_.decode(in.subspan(result.consumed), middle_, source_ended);
                result.consumed += step.consumed;
                middle_pos_ = 0;
                middle_len_ = step.produced;
                codec_ended_ = step.ended;
                if (step.produced == 0 && !step.ended) break;  // more input needed
            }
            bool last = codec_ended_ && middle_pos_ == middle_len_;
            CodecStep step = predictor_.decode({middle_.data() + middle_pos_, middle_len_ - middle_pos_},
                                               out.subspan(result.produced), last);
            middle_pos_ += step.consumed;
            result.produced += step.produced;
            if (step.ended || (last && step.produced == 0)) {
                result.ended = true;
                break;
            }
            if (step.consumed == 0 && step.produced == 0) break;
        }
        return result;
    }

private:
    Codec codec_;
    PredictorDecoder predictor_;
    std::vector<uint8_t> middle_;
    size_t middle_pos_ = 0;
    size_t middle_len_ = 0;
    bool codec_ended_ = false;
};

template <class Codec, class... Args>
int32_t simple_decoder(PSStream* s, Args&&... args) {
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops)) return error;
    return InstallDecoder(s, ops, new FilterDecoderOf<Codec>(std::forward<Args>(args)...));
}

// Run-length decoding that says so when its source is gone.
class RunLengthFilterDecoder : public FilterDecoderOf<RunLengthDecoder> {
public:
    void source_lost() override { PS_Message("RLE: ", "No source"); }
};

const PSObject* entry(const PSDict* dict, const char* key) { return PS_lookup(dict, PS_intern(key, 0)); }

// The decompressor alone, or followed by the predictor the dictionary asks
// for.
template <class Codec>
int32_t predicted_decoder(PSStream* s) {
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops)) return error;
    PSPredictorParams p;
    if (int32_t error = FilterPredictorParams(ops.dict, &p)) return error;
    if (p.predictor <= 1) return InstallDecoder(s, ops, new FilterDecoderOf<Codec>(FilterMessages()));
    PredictorParams params{p.predictor, p.columns, p.colors, p.bits_per_component};
    return InstallDecoder(s, ops, new Predicted<Codec>(params));
}

}  // namespace

// source [dict] /ASCII85Decode filter file
int32_t Filter_NewASCII85Decode(PSStream* s) { return simple_decoder<Ascii85Decoder>(s, FilterMessages()); }

// source [dict] /ASCIIHexDecode filter file
int32_t Filter_NewASCIIHexDecode(PSStream* s) { return simple_decoder<AsciiHexDecoder>(s, FilterMessages()); }

// source [dict] /LZWDecode filter file
int32_t Filter_NewLZWDecode(PSStream* s) { return predicted_decoder<LzwDecoder>(s); }

// source [dict] /RunLengthDecode filter file
int32_t Filter_NewRunLengthDecode(PSStream* s) {
    s->name = const_cast<char*>("RLEDecode");
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops)) return error;
    return InstallDecoder(s, ops, new RunLengthFilterDecoder);
}

// source [dict] /FlateDecode filter file
int32_t Filter_NewFlateDecode(PSStream* s) { return predicted_decoder<FlateDecoder>(s); }

// source key /eexecDecode filter file
int32_t Filter_NewEexecDecode(PSStream* s) {
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops, 1, false)) return error;
    if (PS_typeof(PS_top()) != PS_INTEGER) return PSE_typecheck;
    auto key = static_cast<uint16_t>(PS_top().value.integer);
    return InstallDecoder(s, ops, new FilterDecoderOf<EexecHexDecoder>(key));
}

// source [hex] /PFBDecode filter file: binary segments as digit pairs
// (PFA text) unless hex is false
int32_t Filter_NewPFBDecode(PSStream* s) {
    const bool has_hex = PS_ocount > 0 && PS_typeof(PS_top()) == PS_BOOLEAN;
    const bool hex = !has_hex || PS_top().value.word != 0;
    DecodeOperands ops;
    if (int32_t error = PeekDecodeOperands(&ops, has_hex ? 1 : 0, false)) return error;
    return InstallDecoder(s, ops, new FilterDecoderOf<PfbDecoder>(FilterMessages(), !hex));
}

// source count string [dict] /SubFileDecode filter file
// source dict /SubFileDecode filter file (EODCount and EODString in dict)
int32_t Filter_NewSubFileDecode(PSStream* s) {
    if (PS_ocount < 2) return PSE_stackunderflow;
    DecodeOperands ops;
    const PSObject* count;
    const PSObject* string;
    bool operand_form = PS_typeof(PS_top()) == PS_STRING ||
                        (PS_ocount >= 3 && PS_typeof(PS_top()) == PS_DICT && PS_typeof(PS_top(1)) == PS_STRING);
    if (operand_form) {
        if (int32_t error = PeekDecodeOperands(&ops, 2)) return error;
        int below = ops.used - 1;
        count = &PS_top(below - 1);
        string = &PS_top(below - 2);
    } else {
        if (PS_typeof(PS_top()) != PS_DICT) return PSE_typecheck;
        if (int32_t error = PeekDecodeOperands(&ops)) return error;
        count = entry(ops.dict, "EODCount");
        string = entry(ops.dict, "EODString");
        if (!count || !string) return PSE_undefined;
    }
    if (PS_typeof(*count) != PS_INTEGER || PS_typeof(*string) != PS_STRING) return PSE_typecheck;
    if (count->value.integer < 0) return PSE_rangecheck;
    std::string eod(string->value.string, string->length);
    return InstallDecoder(s, ops, new FilterDecoderOf<SubFileDecoder>(count->value.integer, eod));
}
