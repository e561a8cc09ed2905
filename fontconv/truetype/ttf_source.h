// A font file read into memory with bounded big-endian reads.
//
// Reading past the end never touches memory outside the file: it yields 0
// and sets the sticky eof flag, which the reader checks once per step and
// turns into "TTF-Load-ERROR: Unexpected EOF" and a failed load. (A cut
// font file must not end a program that merely looked at it.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTFSource {
    std::string path;
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool eof = false;
};

// false when the file cannot be opened or read.
bool TTF_OpenSource(const char* path, TTFSource* source);
void TTF_Seek(TTFSource* source, size_t offset);
uint32_t TTF_ReadByte(TTFSource* source);
uint32_t TTF_ReadUShort(TTFSource* source);
int32_t TTF_ReadShort(TTFSource* source);
uint32_t TTF_ReadULong(TTFSource* source);
// Copies count bytes; false (and eof set) when they are not all there.
bool TTF_ReadBytes(TTFSource* source, uint8_t* out, size_t count);
// Reports an unexpected end once: true when the source ran out.
bool TTF_CheckEOF(const TTFSource* source);
// The file's name after the last '/' or '\'.
const char* TTF_BaseName(const char* path);
