/*
 * Steps a thread's own state for crtRand (seed 1 gives 41 first) and passes the mersenne calls to
 * one generator shared by all threads.
 */
#include "Kit/Base/KRandom.h"

namespace {
thread_local uint32_t t_crtState = 1;
std::mt19937 g_mersenne;
} // namespace

void KRandom::crtSeed(uint32_t seed) { t_crtState = seed; }

int KRandom::crtRand()
{
    t_crtState = t_crtState * 214013u + 2531011u;
    return static_cast<int>((t_crtState >> 16) & 0x7fff);
}

std::mt19937& KRandom::mersenne() { return g_mersenne; }
void KRandom::mersenneSeed(uint32_t seed) { g_mersenne.seed(seed); }
uint32_t KRandom::mersenneNext() { return static_cast<uint32_t>(g_mersenne()); }
