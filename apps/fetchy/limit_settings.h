// The values of the transfer limits' settings (FileSizeLimit in bytes,
// TransferTimeLimit in seconds), as Fetchy's [Fetchy] and the setup
// program's [Setup] give them.
#pragma once

#include <chrono>

namespace fetchy {

// A positive number of seconds (decimals allowed, at most a million);
// `fallback` when the text is missing, empty or not such a number.
std::chrono::milliseconds SecondsSetting(const char* text, std::chrono::milliseconds fallback);

// A positive whole number of bytes; `fallback` otherwise.
long long BytesSetting(const char* text, long long fallback);

}  // namespace fetchy
