// The window tests open windows, so the system's graphics, windowing and
// D-Bus libraries come along with their own leaks. The leak checker takes the
// project's list of them (tools/lsan.supp, built in) without being told where
// it is, so a plain ctest run of a sanitizer build checks only our code.
extern "C" const char* __lsan_default_suppressions()
{
    return STROVA_LSAN_SUPPRESSIONS;
}
