#include "Script/HoScriptNumbers.h"

float readScriptNumber(const char* word)
{
    if (word == nullptr)
        return 0.0f;
    // Doubles keep long fractions exact until the final rounding to float.
    double sum = 0.0;
    double sign = 1.0;
    double divisor = 0.0;  // 0 while no "." was seen, else the next place value's divisor
    for (const char* c = word; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9') {
            int digit = *c - '0';
            if (divisor == 0.0) {
                sum = sum * 10.0 + digit;
            } else {
                sum += digit / divisor;
                divisor *= 10.0;
            }
        } else if (*c == '.') {
            divisor = 10.0;
        } else if (*c == '-') {
            sign = -sign;
        } else if (*c == 'f') {
            sign *= 0.1;
        } else if (*c == 't') {
            sign *= 0.01;
        }
    }
    return static_cast<float>(sign * sum);
}
