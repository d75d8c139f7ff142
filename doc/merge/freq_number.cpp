// Dwell arithmetic and the numeric reading of stored values.
#include <cmath>
#include <cstdint>

#include "freq.h"
#include "util.h"

namespace {

// Speed of light in nm/s: a wavelength in nm divides it to give hertz.
constexpr long double LIGHT_NM_PER_S = 299792458e9L;

// Saturates instead of overflowing; a value that is not a number gives 0.
int64_t to_int64(long double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<long double>(INT64_MAX))
        return INT64_MAX;
    if (v <= static_cast<long double>(INT64_MIN))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

} // namespace

int64_t make_mutiple_180(int64_t val)
{
    double steps = std::ceil(static_cast<double>(val) / FREQ_DEFAULT_DWELL);
    // Saturate rather than overflow for dwells near the ends of the range.
    constexpr int64_t max_steps = INT64_MAX / FREQ_DEFAULT_DWELL;
    if (steps >= static_cast<double>(max_steps))
        return max_steps * FREQ_DEFAULT_DWELL;
    if (steps <= -static_cast<double>(max_steps))
        return -max_steps * FREQ_DEFAULT_DWELL;
    return static_cast<int64_t>(steps) * FREQ_DEFAULT_DWELL;
}

int64_t calcdwell(int64_t old, long double dwellmult)
{
    return to_int64(roundl(static_cast<long double>(old) * dwellmult));
}

int64_t checkdwell(int64_t old, long double dwellmult)
{
    return dwellmult == 0 ? old : calcdwell(old, dwellmult);
}

long double light_getld(const char *str)
{
    if (!str)
        return NAN;
    if (str[0] == 'l' || str[0] == 'L')
        return roundl(LIGHT_NM_PER_S / util_getld(str + 1));
    return util_getld(str);
}

long double freq_get_incr(const Freq *freq, int count)
{
    return (light_getld(freq->last) - light_getld(freq->first)) / count;
}
