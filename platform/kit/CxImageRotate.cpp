// Turning by any angle and shearing: affine warps of the picture.
#include "platform/kit/CxImage.h"
#include "platform/kit/ImageOps.h"
#include "platform/kit/Warp.h"

#include <cmath>
#include <numbers>

namespace {

kitwarp::Edge EdgeOf(int overflow)
{
    switch (overflow) {
    case kOverflowTransparent:
        return kitwarp::Edge::Transparent;
    case kOverflowWrap:
        return kitwarp::Edge::Wrap;
    case kOverflowRepeat:
        return kitwarp::Edge::Repeat;
    case kOverflowMirror:
        return kitwarp::Edge::Mirror;
    default:
        return kitwarp::Edge::Background;
    }
}

// Whole right angles within a ten-thousandth of a degree count as exact, so that angles
// built from hundredths of a degree in single precision still turn exactly.
double SnapToRightAngle(double degrees)
{
    const double quarter = std::round(degrees / 90);
    return std::fabs(degrees - quarter * 90) < 1e-4 ? quarter * 90 : degrees;
}

} // namespace

bool CxImage::Rotate2(float angle, CxImage* dst, int interpolation, int overflow, const RGBQUAD* replColor,
                      bool optimizeRightAngles, bool keepOriginalSize)
try {
    KitOperation op(*this, dst, "Rotate2");
    if (!IsValid())
        return op.Fail("no picture");
    if (!std::isfinite(angle))
        return op.Fail("the angle is not a number");
    if (!kitinterp::IsKnownMethod(interpolation))
        return op.Fail("unknown interpolation method " + std::to_string(interpolation));
    if (overflow < kOverflowBackground || overflow > kOverflowMirror)
        return op.Fail("unknown overflow method " + std::to_string(overflow));

    double a = SnapToRightAngle(std::fmod(double(angle), 360.0));
    if (a < 0)
        a += 360;
    const long w = static_cast<long>(m_width);
    const long h = static_cast<long>(m_height);
    if (optimizeRightAngles && (!keepOriginalSize || w == h || a == 0 || a == 180)) {
        if (a == 0) {
            if (!op.StartFromSource())
                return false;
            return op.Finish();
        }
        if (a == 90)
            return RotateLeft(dst);
        if (a == 180)
            return Rotate180(dst);
        if (a == 270)
            return RotateRight(dst);
    }

    const double rad = a * std::numbers::pi / 180;
    const double c = (a == 90 || a == 270) ? 0 : (a == 180 ? -1 : std::cos(rad));
    const double s = (a == 180) ? 0 : (a == 90 ? 1 : (a == 270 ? -1 : std::sin(rad)));
    long nw = w;
    long nh = h;
    if (!keepOriginalSize) {
        nw = std::max(1L, static_cast<long>(std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-6)));
        nh = std::max(1L, static_cast<long>(std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-6)));
    }

    // Interpolated results are true colour; nearest neighbour moves palette indices.
    const bool nearest = interpolation == kResampleNearest;
    CxImage converted;
    const CxImage* src = this;
    if (m_bpp < 24 && !nearest) {
        if (!ImageOps::TrueColorCopy(*this, converted))
            return op.Fail(converted);
        src = &converted;
    }
    if (!op.Create(nw, nh, nearest ? m_bpp : 24))
        return false;
    CxImage& out = op.Out();
    if ((AlphaIsValid() || overflow == kOverflowTransparent) && !ImageOps::AllocAlpha(out, 255))
        return op.Fail(out);

    // Counter-clockwise on screen is counter-clockwise with rows counted upwards: the result
    // pixel at offset (u, v) from the result's centre reads the source at offset
    // (u·cos + v·sin, −u·sin + v·cos) from the source's centre.
    kitwarp::Affine map;
    const double u0 = 0.5 - nw / 2.0;
    const double v0 = 0.5 - nh / 2.0;
    map.x0 = u0 * c + v0 * s + w / 2.0 - 0.5;
    map.y0 = -u0 * s + v0 * c + h / 2.0 - 0.5;
    map.dxx = c;
    map.dyx = -s;
    map.dxy = s;
    map.dyy = c;
    return kitwarp::AffineWarp(op, *src, out, map, interpolation, EdgeOf(overflow),
                               replColor ? *replColor : RGBQUAD{});
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::Skew(float xgain, float ygain, long xpivot, long ypivot, bool interpolate, CxImage* dst)
try {
    KitOperation op(*this, dst, "Skew");
    if (!IsValid())
        return op.Fail("no picture");
    if (!std::isfinite(xgain) || !std::isfinite(ygain))
        return op.Fail("the gain is not a number");
    CxImage converted;
    const CxImage* src = this;
    if (m_bpp < 24 && interpolate) {
        if (!ImageOps::TrueColorCopy(*this, converted))
            return op.Fail(converted);
        src = &converted;
    }
    if (!op.Create(m_width, m_height, interpolate ? 24 : m_bpp))
        return false;
    CxImage& out = op.Out();
    if (AlphaIsValid() && !ImageOps::AllocAlpha(out, 255))
        return op.Fail(out);

    // With t = H − 1 − Y the row from the top: x = X + xgain·(t − ypivot) and the source row
    // from the top is t + ygain·(X − xpivot); rows bottom-up turn both into straight lines.
    const double top = double(m_height) - 1;
    kitwarp::Affine map;
    map.x0 = xgain * (top - ypivot);
    map.dxx = 1;
    map.dxy = -xgain;
    map.y0 = ygain * double(xpivot);
    map.dyx = -ygain;
    map.dyy = 1;
    return kitwarp::AffineWarp(op, *src, out, map, interpolate ? kResampleBilinear : kResampleNearest,
                               kitwarp::Edge::Transparent, RGBQUAD{});
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}

bool CxImage::CircleTransform(int type, long radius, float k, CxImage* dst)
try {
    KitOperation op(*this, dst, "CircleTransform");
    if (!IsValid())
        return op.Fail("no picture");
    if (type < kCircleBulge || type > kCircleBathroom)
        return op.Fail("unknown distortion " + std::to_string(type));
    if (!std::isfinite(k))
        return op.Fail("the coefficient is not a number");
    CxImage converted;
    const CxImage* src = this;
    if (m_bpp < 24) {
        if (!ImageOps::TrueColorCopy(*this, converted))
            return op.Fail(converted);
        src = &converted;
    }
    if (!op.Out().Copy(*src))
        return op.Fail(op.Out());

    const RECT box = ImageOps::WorkingBox(*src);
    if (box.left >= box.right)
        return op.Finish();
    const double cx = (box.left + box.right) / 2.0 - 0.5;
    const double cy = (box.bottom + box.top) / 2.0 - 0.5;
    const long boxW = box.right - box.left;
    const long boxH = box.top - box.bottom;
    const double rmax = radius > 0 ? double(radius)
                        : type == kCircleCylinder ? boxW / 2.0
                                                  : std::max(1L, std::min(boxW, boxH)) / 2.0;
    const double turn = double(k) * std::numbers::pi / 180;
    const auto where = [&](long X, long Y, double& x, double& y) {
        if (X < box.left || X >= box.right || Y < box.bottom || Y >= box.top || !src->SelectionIsInside(X, Y))
            return false;
        const double dx = X - cx;
        const double dy = Y - cy;
        x = X;
        y = Y;
        switch (type) {
        case kCircleCylinder:
            // The picture wrapped round an upright cylinder seen from the front.
            if (std::fabs(dx) >= rmax)
                return false;
            x = cx + rmax * std::asin(dx / rmax) * 2 / std::numbers::pi;
            return true;
        case kCircleBathroom:
            // Ribbed glass: each band of 16 columns shows its surroundings squeezed.
            x = X + (X % 16) - 8;
            return true;
        default:
            break;
        }
        const double r = std::hypot(dx, dy);
        if (r >= rmax || r == 0)
            return false;
        double scale = 1;
        if (type == kCircleBulge) {
            scale = r / rmax;
        } else if (type == kCirclePinch) {
            scale = std::sqrt(rmax / r);
        } else {
            // The swirl turns by k degrees at the centre, less towards the rim.
            const double phi = turn * (1 - r / rmax);
            x = cx + dx * std::cos(phi) - dy * std::sin(phi);
            y = cy + dx * std::sin(phi) + dy * std::cos(phi);
            return true;
        }
        x = cx + dx * scale;
        y = cy + dy * scale;
        return true;
    };
    return kitwarp::PointWarp(op, *src, op.Out(), kitwarp::Edge::Repeat, where);
} catch (const std::bad_alloc&) {
    return ImageOps::OutOfMemory(*this);
}
