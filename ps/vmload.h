// VM files: PostScript programs stored enciphered with IDEA, compressed
// with LZW and, for the families' files, written in the scanner's token
// mode. VMLoad reads one through three streams (file, XXXDecode,
// LZWDecode) and runs it.
#pragma once

#include <cstdint>

#include "ps/filters/idea_cipher.h"
#include "ps/stream.h"

// The key a VM file is enciphered with, derived from the name it is
// loaded under (the family's file name without a leading '/' and without
// extension, e.g. "PSKernel"): byte i = name[i mod length] XOR (0x5A +
// 13 i), for i = 0..15 (all zero names give 0x5A + 13 i). A file renamed
// by hand therefore does not load. Taken as eight 16-bit words, low byte
// first.
void VM_KeyForName(const char* name, unsigned char key[16]);
pellix::ps::IdeaKey VM_IdeaKey(const unsigned char key[16]);

// A read-only stream over source that deciphers it in whole 8-byte blocks
// of up to 256 bytes per refill. Its slot index, or -1 without a slot.
int XXXDecode(PSStream* source, const pellix::ps::IdeaKey& key);

// Loads and runs a VM file; with token_mode the token-mode header comes
// first. Returns 0 or the error id of the file, the filters or the run
// (a run error has been handed to handleerror). The form of
// PS_SetVMFileLoader.
int32_t VMLoad(const char* path, const unsigned char key[16], int token_mode);
