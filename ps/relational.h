// Equality of two objects as the "eq" operator decides it: numbers within
// 0.00001 of each other, strings by their bytes, a name and a string by
// text, arrays by identity, packed arrays never.
#pragma once

#include "ps/object.h"

bool PS_equal(const PSObject& a, const PSObject& b);
