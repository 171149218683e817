// KCrc32: the CRC-32 of zip entries (zlib's crc32), computed with carry-less
// multiplication (PCLMULQDQ) where the processor has it: about four times the
// speed of zlib's table method, which otherwise costs a tenth of inflating;
// with 512-bit registers (VPCLMULQDQ) about four times faster again, from
// a fortieth of inflating the same bytes to under a hundredth.
#pragma once

#include <cstddef>
#include <cstdint>

class KCrc32 {
public:
    // Continues a CRC exactly like zlib's crc32(crc, data, size); start with 0.
    static uint32_t update(uint32_t crc, const void* data, size_t size);
};
