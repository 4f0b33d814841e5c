/*
 * Holds the shared parameter block and clamps doubles into int's range, with not-a-number giving
 * 0.
 */
#include "viewer/core/EffectParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

EffectParamBlock EffectParams;

int SaturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp<double>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
