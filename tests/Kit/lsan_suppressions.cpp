// The drawing tests open windows, so the system's graphics, windowing and
// D-Bus libraries come along with their own leaks. The leak checker takes the
// project's list of them (tools/lsan.supp, built in) without being told where
// it is, so a plain ctest run of a sanitizer build checks only our code.
extern "C" const char* __lsan_default_suppressions()
{
    return STROVA_LSAN_SUPPRESSIONS;
}

// The leak checker would also scan the dynamic TLS blocks it saw threads ask
// for, and keeps those of the GL driver after the driver has been unloaded
// with its window: scanning one then crashes the checker itself, depending
// on what has since reused the memory. Our own thread-local data is static
// TLS, which is still scanned.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
