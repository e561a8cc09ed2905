// A real number as printf's "%.5g" writes it, for the numbers of a page's
// content: done here with integer digits, where the rounding is plain,
// instead of a correctly rounded decimal conversion for every number.
#pragma once

// Writes "%.5g" of value into text (at least 16 bytes, ended by a NUL)
// and returns true when that text has no exponent (magnitudes from 0.0001
// to below 99999.5) and the fifth digit's rounding is clear of a tie;
// returns false, writing nothing, otherwise: the caller then converts the
// value exactly.
bool PDFWrite_FiveDigitReal(double value, char* text);
