// The game's two random generators.
//
// crtRand: the classic C run-time linear congruential generator (state x
// 214013 + 2531011, result bits 16..30, 0..32767). It is ours rather than the
// C library's rand(), whose sequence differs, so seeded orders (shuffles,
// generated names) repeat on every machine. Each thread has its own state.
//
// The kit's MT19937 serves particles, hints, save headers, match-3 and the
// like; it is one process-wide generator used from the main thread.
#pragma once

#include <cstdint>
#include <random>

namespace KRandom {

constexpr int kCrtRandMax = 0x7fff;

void crtSeed(uint32_t seed);
int crtRand();

std::mt19937& mersenne();
void mersenneSeed(uint32_t seed);
uint32_t mersenneNext();

} // namespace KRandom
