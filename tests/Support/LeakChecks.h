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

// Leaves what is allocated while it lives out of the leak check, such as
// what Mesa's driver allocates as a window opens: the driver is unloaded with
// the window, before the check runs, and would show as an unknown module.
struct IgnoreLeaksInScope {
#if STROVA_LEAK_CHECKS
    IgnoreLeaksInScope() { __lsan_disable(); }
    ~IgnoreLeaksInScope() { __lsan_enable(); }
#endif
};
