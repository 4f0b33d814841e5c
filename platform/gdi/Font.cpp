/*
 * Builds Qt fonts from logical font records, and builds records back from Qt fonts. CFont keeps
 * the record it was made from next to the QFont derived by LogFontToQFont. CreateFont and
 * CreatePointFont fill a record and pass it to CreateFontIndirect, which sets both members and
 * marks the object created. Face names are stored in a fixed UTF-16 array, written by SetFaceName
 * and read by FaceName.
 */
#include "platform/gdi/Font.h"

#include "platform/gdi/DC.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDefaultPixelHeight = 12;
// Larger requests are cut here; no text on screen or paper needs more.
constexpr int kMaxPixelHeight = 4096;

} // namespace

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return FALSE;
    m_logFont = *lf;
    // The last slot is forced to zero, so a copied face name is ended within the array.
    m_logFont.lfFaceName[LF_FACESIZE - 1] = u'\0';
    m_font = LogFontToQFont(m_logFont);
    return SetCreated();
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    SetFaceName(lf, QString::fromUtf8(faceName ? faceName : ""));
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc)
{
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT lf;
    // pointSize is in tenths of a point. For 90 at 96 dpi, MulDiv(90, 96, 720) = 12, so the height
    // is -12, a 12-pixel character height.
    lf.lfHeight = -MulDiv(pointSize, dpi, 720);
    lf.lfCharSet = DEFAULT_CHARSET;
    SetFaceName(lf, QString::fromUtf8(faceName ? faceName : ""));
    return CreateFontIndirect(&lf);
}

void CFont::SetFallbackFaces(const QStringList& faces)
{
    // The font's own family stays first, ahead of the fallback faces.
    m_font.setFamilies(QStringList{m_font.family()} + faces);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    // An object that was never created fills nothing and returns 0.
    if (!lf || !GetSafeHandle())
        return 0;
    *lf = m_logFont;
    return static_cast<int>(sizeof(LOGFONT));
}

LOGFONT InterfaceLogFont()
{
    LOGFONT lf;
    lf.lfHeight = -kDefaultPixelHeight;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    SetFaceName(lf, QString::fromUtf8(kInterfaceFaceName));
    return lf;
}

void SetFaceName(LOGFONT& lf, const QString& face)
{
    qsizetype n = std::min<qsizetype>(face.size(), LF_FACESIZE - 1);
    // Never keep half of a surrogate pair.
    if (n > 0 && face.at(n - 1).isHighSurrogate())
        --n;
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    std::copy_n(face.utf16(), n, lf.lfFaceName);
}

QString FaceName(const LOGFONT& lf)
{
    qsizetype n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n] != u'\0')
        ++n;
    return QString::fromUtf16(lf.lfFaceName, n);
}

QFont LogFontToQFont(const LOGFONT& lf)
{
    QFont font;
    const QString face = FaceName(lf);
    font.setFamily(face.isEmpty() ? QString::fromUtf8(kInterfaceFaceName) : face);
    // The family is held in the high nibble; any other value leaves Qt's default style hint.
    switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN: font.setStyleHint(QFont::Serif); break;
    case FF_SWISS: font.setStyleHint(QFont::SansSerif); break;
    case FF_MODERN: font.setStyleHint(QFont::Monospace); break;
    default: break;
    }
    if (lf.lfHeight < 0) {
        const std::int64_t pixels = -static_cast<std::int64_t>(lf.lfHeight);
        font.setPixelSize(static_cast<int>(std::min<std::int64_t>(pixels, kMaxPixelHeight)));
    } else if (lf.lfHeight > 0) {
        // The cell height includes the internal leading: scale the em size until the cell fits.
        const int cell = std::min<LONG>(lf.lfHeight, kMaxPixelHeight);
        font.setPixelSize(cell);
        const int measured = QFontMetrics(font).height();
        if (measured > cell)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(cell) * cell / measured))));
    } else {
        font.setPixelSize(kDefaultPixelHeight);
    }
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

LOGFONT QFontToLogFont(const QFont& font, LOGFONT lf)
{
    // A font sized in points is turned into pixels at 96 dpi, so 9 points becomes 12 pixels and a
    // height of -12.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    lf.lfHeight = -static_cast<LONG>(std::lround(pixels));
    lf.lfWidth = 0;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    SetFaceName(lf, font.family());
    return lf;
}
