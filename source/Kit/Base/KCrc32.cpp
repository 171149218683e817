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

// 128 bits to 64, then Barrett reduction to 32.
STROVA_CLMUL inline uint32_t reduce(__m128i x1)
{
    const __m128i fold128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold128, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

// The last 64 folded bytes x1..x4 in order, then the 16-byte blocks left.
STROVA_CLMUL inline uint32_t finish(__m128i x1, __m128i x2, __m128i x3, __m128i x4, const unsigned char* bytes, size_t size)
{
    const __m128i fold128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    x1 = fold(x1, fold128, x2);
    x1 = fold(x1, fold128, x3);
    x1 = fold(x1, fold128, x4);
    while (size >= 16) {
        x1 = fold(x1, fold128, load16(bytes));
        bytes += 16;
        size -= 16;
    }
    return reduce(x1);
}

// Folding with carry-less multiplication (the method of Intel's paper "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ"), in the
// bit-reflected domain of the zip polynomial 0xEDB88320. A fold across d
// bits multiplies the low half by x^(d+32) mod P and the high half by
// x^(d-32) mod P (bit-reflected, shifted left by one). Takes and returns the
// inverted CRC register; size is a multiple of 16, at least 64.
STROVA_CLMUL uint32_t foldCrc(uint32_t state, const unsigned char* bytes, size_t size)
{
    const __m128i fold512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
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
    return finish(x1, x2, x3, x4, bytes, size);
}

// The same with 512-bit registers (VPCLMULQDQ): four of them fold 256 bytes
// a step, four times the 128-bit loop's stride. Size is a multiple of 16, at
// least 256.
#define STROVA_WIDE_CLMUL __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

STROVA_WIDE_CLMUL inline __m512i foldWide(__m512i a, __m512i k, __m512i b)
{
    // 0x96: the three-way exclusive or.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b, 0x96);
}

STROVA_WIDE_CLMUL inline __m512i load64(const unsigned char* at) { return _mm512_loadu_si512(at); }

// The zero-masking forms: GCC 12 warns that the plain ones' undefined
// filler is used uninitialized.
STROVA_WIDE_CLMUL inline __m512i broadcast(__m128i lane) { return _mm512_maskz_broadcast_i32x4(0xFFFF, lane); }

template <int Lane>
STROVA_WIDE_CLMUL inline __m128i laneOf(__m512i z)
{
    return _mm512_maskz_extracti32x4_epi32(0xF, z, Lane);
}

STROVA_WIDE_CLMUL uint32_t foldCrcWide(uint32_t state, const unsigned char* bytes, size_t size)
{
    const __m512i fold2048 = broadcast(_mm_set_epi64x(0x01322d1430, 0x011542778a));
    const __m512i fold512 = broadcast(_mm_set_epi64x(0x01c6e41596, 0x0154442bd4));
    __m512i z1 = _mm512_xor_si512(load64(bytes), _mm512_inserti32x4(_mm512_setzero_si512(), _mm_cvtsi32_si128(static_cast<int>(state)), 0));
    __m512i z2 = load64(bytes + 64);
    __m512i z3 = load64(bytes + 128);
    __m512i z4 = load64(bytes + 192);
    bytes += 256;
    size -= 256;
    while (size >= 256) {
        z1 = foldWide(z1, fold2048, load64(bytes));
        z2 = foldWide(z2, fold2048, load64(bytes + 64));
        z3 = foldWide(z3, fold2048, load64(bytes + 128));
        z4 = foldWide(z4, fold2048, load64(bytes + 192));
        bytes += 256;
        size -= 256;
    }
    z1 = foldWide(z1, fold512, z2);
    z1 = foldWide(z1, fold512, z3);
    z1 = foldWide(z1, fold512, z4);
    while (size >= 64) {
        z1 = foldWide(z1, fold512, load64(bytes));
        bytes += 64;
        size -= 64;
    }
    return finish(laneOf<0>(z1), laneOf<1>(z1), laneOf<2>(z1), laneOf<3>(z1), bytes, size);
}

bool hasWideCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return has;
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
        crc = bulk >= 256 && hasWideCarrylessMultiply() ? ~foldCrcWide(~crc, bytes, bulk) : ~foldCrc(~crc, bytes, bulk);
        bytes += bulk;
        size -= bulk;
    }
#endif
    return tableCrc(crc, bytes, size);
}
