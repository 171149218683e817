#include "Kit/Base/KCrc32.h"

#include <climits>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

uint32_t tableCrc(uint32_t crc, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        uInt piece = static_cast<uInt>(size < UINT_MAX ? size : UINT_MAX);
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

#if defined(__x86_64__)
#define STROVA_CLMUL __attribute__((target("pclmul,sse4.1")))

STROVA_CLMUL inline __m128i load16(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// a times x^k, folded onto the next 128 bits b.
STROVA_CLMUL inline __m128i fold(__m128i a, __m128i k, __m128i b)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// Folding with carry-less multiplication (the method of Intel's paper "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ"), in the
// bit-reflected domain of the zip polynomial 0xEDB88320. Takes and returns
// the inverted CRC register; size is a multiple of 16, at least 64.
STROVA_CLMUL uint32_t foldCrc(uint32_t state, const unsigned char* bytes, size_t size)
{
    // x^(k) mod P constants for folding across 512, 128 and 64 bits, then the
    // polynomial and its Barrett quotient for the final reduction.
    const __m128i fold512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i fold128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_xor_si128(load16(bytes), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load16(bytes + 16);
    __m128i x3 = load16(bytes + 32);
    __m128i x4 = load16(bytes + 48);
    bytes += 64;
    size -= 64;
    while (size >= 64) {
        x1 = fold(x1, fold512, load16(bytes));
        x2 = fold(x2, fold512, load16(bytes + 16));
        x3 = fold(x3, fold512, load16(bytes + 32));
        x4 = fold(x4, fold512, load16(bytes + 48));
        bytes += 64;
        size -= 64;
    }
    x1 = fold(x1, fold128, x2);
    x1 = fold(x1, fold128, x3);
    x1 = fold(x1, fold128, x4);
    while (size >= 16) {
        x1 = fold(x1, fold128, load16(bytes));
        bytes += 16;
        size -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold128, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool hasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

uint32_t KCrc32::update(uint32_t crc, const void* data, size_t size)
{
    auto* bytes = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (size >= 64 && hasCarrylessMultiply()) {
        size_t bulk = size & ~static_cast<size_t>(15);
        crc = ~foldCrc(~crc, bytes, bulk);
        bytes += bulk;
        size -= bulk;
    }
#endif
    return tableCrc(crc, bytes, size);
}
