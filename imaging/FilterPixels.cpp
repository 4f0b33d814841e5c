/*
 * Implements the filter row helpers: the source exposes BGR rows, expanding a picture under 24
 * bits into a true-colour copy first, while the target chooses the caller's destination or a
 * private copy. For a paletted target each row is unpacked to indices in Begin, filled by Put
 * through nearest-colour lookup and packed back in End. Commit hands a private result to the
 * source.
 */
#include "imaging/FilterPixels.h"

#include <cmath>
#include <string>

FilterSource::FilterSource(const CxImage& img)
{
    const CxImage* view = &img;
    if (img.GetBpp() < 24) {
        // The filter fails with the kit's reason (memory ran out) on the image it runs on.
        if (!ImageOps::TrueColorCopy(img, m_expanded)) {
            img.SetLastError(m_expanded.GetLastError(), m_expanded.GetLastFailure());
            return;
        }
        view = &m_expanded;
    }
    m_bits = view->GetBits(0);
    m_stride = view->GetEffWidth();
}

// A null destination, or one that is the source itself, sends writes to the private copy.
FilterTarget::FilterTarget(CxImage& src, CxImage* dst) : m_src(src), m_out(dst && dst != &src ? dst : &m_own)
{
    const bool matches = m_out != &m_own && m_out->IsValid() && m_out->GetWidth() == src.GetWidth() &&
                         m_out->GetHeight() == src.GetHeight() && m_out->GetBpp() == src.GetBpp() &&
                         m_out->GetNumColors() == src.GetNumColors();
    // A matching destination is not recopied, so pixels a filter skips keep what it held.
    if (!matches)
        m_ok = m_out->Copy(src);
    if (!m_ok)
        src.SetLastError(m_out->GetLastError(), m_out->GetLastFailure());
    m_trueColour = m_out->GetBpp() == 24;
    if (m_ok && !m_trueColour) {
        m_indices.resize(m_out->GetWidth());
        m_nearest = std::make_unique<NearestColor>(m_out->GetPalette(), static_cast<int>(m_out->GetNumColors()));
    }
}

void FilterTarget::Commit()
{
    if (m_out == &m_own)
        m_src.Transfer(m_own);
}

void FilterTarget::Begin(long y)
{
    m_row = m_out->GetBits(static_cast<DWORD>(y));
    if (!m_trueColour)
        UnpackIndices(m_row, m_out->GetBpp(), m_out->GetWidth(), m_indices.data());
}

void FilterTarget::End()
{
    if (!m_trueColour)
        PackIndices(m_indices.data(), m_out->GetBpp(), m_out->GetWidth(), m_row);
}

bool FiniteOrFail(const CxImage& img, double value, const char* name, const char* what)
{
    // Refuse runs only for NaN or infinities, and its false becomes the result.
    return std::isfinite(value) || Refuse(img, name, (std::string("the ") + what + " is not a number").c_str());
}

bool Refuse(const CxImage& img, const char* name, const char* why)
{
    img.SetLastError(std::string(name) + ": " + why, ImageFailure::kOther);
    return false;
}
