/*
 * Holds the resampling kernels as even weight functions of the distance t from a sample, each
 * paired with the distance at which it reaches zero, and maps the kit's method numbers to them.
 * FindKernel hands out pointers to constant kernels that live for the whole program. Nearest
 * neighbour has no kernel, so IsKnownMethod accepts it separately.
 */
#include "platform/kit/Interpolation.h"

#include "platform/kit/CxImage.h"

#include <cmath>
#include <numbers>

namespace kitinterp {
namespace {

double Triangle(double t)
{
    // The weight falls linearly from 1 at 0 to 0 at distance 1; a sample 0.25 away weighs 0.75.
    t = std::fabs(t);
    return t < 1 ? 1 - t : 0;
}

double CubicBSpline(double t)
{
    t = std::fabs(t);
    // The weight is 4/6 at 0 and 1/6 at 1, so it smooths even at the sample points instead of
    // passing through them.
    if (t < 1)
        return (4 - 6 * t * t + 3 * t * t * t) / 6;
    if (t < 2)
        return (2 - t) * (2 - t) * (2 - t) / 6;
    return 0;
}

// Cubic convolution with a = -0.5 (Catmull-Rom): sharp, passes through the samples.
double CatmullRom(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

// Mitchell-Netravali with B = C = 1/3: softer, little ringing.
double Mitchell(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return (7 * t * t * t - 12 * t * t + 16.0 / 3) / 6;
    if (t < 2)
        return (-7.0 / 3 * t * t * t + 12 * t * t - 20 * t + 32.0 / 3) / 6;
    return 0;
}

double Sinc(double t)
{
    // sin x / x is 0/0 at t = 0, so the limit 1 is returned instead.
    if (t == 0)
        return 1;
    const double x = std::numbers::pi * t;
    return std::sin(x) / x;
}

double Lanczos3(double t)
{
    // The sinc is windowed by a sinc three times wider and cut off at distance 3.
    return std::fabs(t) < 3 ? Sinc(t) * Sinc(t / 3) : 0;
}

double Hermite(double t)
{
    t = std::fabs(t);
    // The weight is 1 at 0 and 0 at 1, with zero slope at both ends; a sample 0.5 away weighs 0.5.
    return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
}

constexpr Kernel kBilinear{1, Triangle};
constexpr Kernel kBSpline{2, CubicBSpline};
constexpr Kernel kBicubic{2, CatmullRom};
constexpr Kernel kBicubicSoft{2, Mitchell};
constexpr Kernel kLanczos{3, Lanczos3};
constexpr Kernel kHermite{1, Hermite};

} // namespace

const Kernel* FindKernel(int method)
{
    switch (method) {
    // 0 is accepted as bilinear; kResampleNearest and unknown numbers both give null.
    case 0:
    case kResampleBilinear:
        return &kBilinear;
    case kResampleBSpline:
        return &kBSpline;
    case kResampleBicubic:
        return &kBicubic;
    case kResampleBicubicSoft:
        return &kBicubicSoft;
    case kResampleLanczos:
        return &kLanczos;
    case kResampleHermite:
        return &kHermite;
    default:
        return nullptr;
    }
}

bool IsKnownMethod(int method)
{
    return method == kResampleNearest || FindKernel(method) != nullptr;
}

} // namespace kitinterp
