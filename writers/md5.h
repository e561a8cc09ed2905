// MD5 message digest (RFC 1321), for the keys of PDF standard encryption.
#pragma once

#include <cstddef>
#include <cstdint>

void MD5_Digest(const uint8_t* data, size_t length, uint8_t digest[16]);
