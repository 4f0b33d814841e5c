/*
 * MulDiv works in 64-bit arithmetic, so a*b cannot overflow before the division.
 */
#include "platform/gdi/GdiTypes.h"

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Halves round away from zero.
    const std::int64_t half = divisor / 2;
    // Example: MulDiv(7,1,2) is (7+1)/2 = 4, and MulDiv(-7,1,2) is (-7-1)/2 = -4.
    const std::int64_t q = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (q > INT32_MAX || q < -INT32_MAX)
        return -1;
    return static_cast<int>(q);
}
