#pragma once
// A font made from a logical font record. A negative height is the characters' height in
// pixels, a positive one the cell height (characters plus internal leading), 0 the interface
// font's size.

#include "platform/gdi/GdiObject.h"

#include <QFont>
#include <QString>
#include <QStringList>

class CDC;

class CFont : public CGdiObject {
public:
    CFont() = default;

    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName);
    // pointSize is in tenths of a point; the height follows the context's vertical resolution
    // (96 dots per inch without one).
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    // Faces tried in order for the characters the font's own face lacks, before the system's
    // own fallback.
    void SetFallbackFaces(const QStringList& faces);
    int GetLogFont(LOGFONT* lf) const;

    const LOGFONT& LogFont() const { return m_logFont; }
    const QFont& ToQFont() const { return m_font; }

private:
    LOGFONT m_logFont{};
    QFont m_font;
};

// The face of the program's interface text.
inline constexpr const char* kInterfaceFaceName = "Noto Sans CJK SC";

// The interface font as a logical font: its face, 12 pixels high, normal weight.
LOGFONT InterfaceLogFont();

// Copies a face name into the record, cut at a character boundary to fit its 31 places.
void SetFaceName(LOGFONT& lf, const QString& face);
QString FaceName(const LOGFONT& lf);

// The Qt font a logical font stands for.
QFont LogFontToQFont(const LOGFONT& lf);
// A Qt font (say from the font dialog) as a logical font for a 96-dpi screen: height, weight,
// italic, underline, strike-out and face taken from the font, width 0, the rest from `lf`.
LOGFONT QFontToLogFont(const QFont& font, LOGFONT lf);
