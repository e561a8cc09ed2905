// The ready-made lookup of a sorted word-list file.
//
// The file holds the words sorted in byte order and grouped by length:
// the group of words of L bytes runs from FileIndex[L-1] to FileIndex[L],
// each record L bytes of word and WordGap bytes (the line end). The
// optional WordIndex array holds, at entry L, a string of samples of L
// bytes that caches the upper levels of the bisection; a sample whose
// first byte is 0 is read from the file on first use.
#pragma once

// Looks length bytes up in the dictionary on top of the dictionary stack:
// 1 known, 0 unknown (a malformed dictionary is reported and answers 0).
int WordFile_Lookup(const unsigned char* word, int length);
