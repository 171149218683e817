// STROVA_LEAK_CHECKS is 1 in builds with AddressSanitizer's leak check, from
// gcc or clang, and the leak-check switches are then declared: tests turn the
// check off around the graphics driver, whose own allocations are not ours.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define STROVA_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STROVA_LEAK_CHECKS 1
#endif
#endif

#ifndef STROVA_LEAK_CHECKS
#define STROVA_LEAK_CHECKS 0
#endif

#if STROVA_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif
