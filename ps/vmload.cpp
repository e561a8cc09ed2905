/*
 * Runs an enciphered program by stacking streams, so that data is pulled on demand: the scanner
 * reads from LZWDecode, which refills from the deciphering stream, which reads the file. VMLoad
 * builds the stack from the bottom up, and each failure has to undo just what exists by then. Who
 * closes a stream changes as the next one is linked to it.
 */
#include "ps/vmload.h"

#include <cstring>

#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/save.h"
#include "ps/tokenmode.h"
#include "ps/vm.h"

namespace {

struct DecryptState {
    PSStream* source;
    pellix::ps::IdeaKey key;
};

DecryptState* state_of(PSStream* s) { return static_cast<DecryptState*>(s->private_data); }

// Reads raw bytes into the stream's own buffer and deciphers them there. A closed source, a read
// error and the end of the file all deliver 0 bytes and so end the data.
int decrypt_refill(PSStream* s) {
    DecryptState* state = state_of(s);
    int n = PS_stream_open(state->source) ? PS_read(state->source, reinterpret_cast<char*>(s->start), PS_STREAM_BUFFER)
                                          : 0;
    // The buffer holds 256 bytes, a whole number of blocks, so the padding
    // of a final partial block stays inside it.
    size_t delivered = n > 0 ? pellix::ps::idea_decrypt_in_place(s->start, static_cast<size_t>(n), state->key) : 0;
    s->cur = s->start;
    s->end = s->start + delivered;
    s->position_base += static_cast<int32_t>(delivered);
    if (!delivered) s->end_of_data = 1;
    return static_cast<int>(delivered);
}

int decrypt_close(PSStream* s) {
    DecryptState* state = state_of(s);
    if (state) {
        state->key.fill(0);
        delete state;
    }
    // A second close then finds no state and frees nothing twice. The source is not closed here;
    // that goes through source_to_close.
    s->private_data = nullptr;
    return 0;
}

}  // namespace

void VM_KeyForName(const char* name, unsigned char key[16]) {
    size_t n = std::strlen(name);
    // The name repeats over the 16 bytes: for "AB", byte 2 is 0x41 XOR 0x74 = 0x35. From i = 13 on
    // the mask exceeds 255 and the cast keeps its low byte, 259 becoming 3.
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>((n ? name[static_cast<size_t>(i) % n] : 0) ^ (0x5A + 13 * i));
}

pellix::ps::IdeaKey VM_IdeaKey(const unsigned char key[16]) {
    pellix::ps::IdeaKey words;
    for (size_t i = 0; i < 8; ++i) words[i] = static_cast<uint16_t>(key[2 * i] | (key[2 * i + 1] << 8));
    return words;
}

int XXXDecode(PSStream* source, const pellix::ps::IdeaKey& key) {
    int slot = PS_newfile("XXXDecode");
    if (slot < 0) return -1;
    PSStream& s = PS_FileTable[slot];
    s.level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s.flags = PS_STREAM_NOWRITE;
    s.name = const_cast<char*>("VMLoad");
    s.private_data = new DecryptState{source, key};
    s.refill = decrypt_refill;
    s.close = decrypt_close;
    return slot;
}

int32_t VMLoad(const char* path, const unsigned char key[16], int token_mode) {
    int file;
    if (int32_t error = PS_file(path, "rb", &file)) return error;
    int decrypt = XXXDecode(PS_fileptr(file), VM_IdeaKey(key));
    if (decrypt < 0) {
        // The file is not linked to the deciphering stream yet, so it has to be closed by itself;
        // after the next two assignments, closing that stream closes it too.
        PS_closefile(file);
        return PSE_limitcheck;
    }
    PS_fileptr(decrypt)->source_to_close = file + 1;
    PS_fileptr(decrypt)->source_generation = PS_fileptr(file)->generation;
    // A slot can be reused once its stream is closed, so the index alone does not identify this
    // stream; the generation kept here does.
    int16_t decrypt_generation = PS_fileptr(decrypt)->generation;
    // Closes the decrypting stream (and the file with it) unless the
    // filter above it took it along.
    auto close_decrypt = [&] {
        if (PS_stream_open(PS_fileptr(decrypt)) && PS_fileptr(decrypt)->generation == decrypt_generation)
            PS_closefile(decrypt);
    };
    // The filter made below finds its source on the operand stack, so a failure there has to take
    // the object off again.
    if (PS_push(PS_fileobject(decrypt))) {
        PS_closefile(decrypt);
        return PSE_stackoverflow;
    }
    int lzw;
    if (int32_t error = PS_newfilter(PS_intern("LZWDecode", 0), &lzw)) {
        --PS_ocount;
        close_decrypt();
        return error;
    }
    PSStream* program = PS_fileptr(lzw);
    if (token_mode) {
        // The header is read through the LZW stream, as it is compressed and enciphered like the
        // rest, and before the token flag is set.
        if (int32_t error = VM_ReadTokenHeader(program)) {
            VM_FreeTokenTables();
            PS_closefile(lzw);
            close_decrypt();
            return error;
        }
        program->flags |= PS_STREAM_TOKENMODE;
    }
    int32_t error = PS_runstream(lzw, nullptr, 1);
    // The error is handled while the streams and token tables still exist; only then are they
    // released.
    if (error) PS_handleerror(error);
    if (token_mode) VM_FreeTokenTables();
    PS_closefile(lzw);
    close_decrypt();
    return error;
}
