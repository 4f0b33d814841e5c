#pragma once
// How DrawText lays text out: lines from hard breaks and, with DT_WORDBREAK, from breaks
// between words (a blank ends a word; every CJK character is a word of its own; a word wider
// than the rectangle stays whole on its line, unless DT_EDITCONTROL asks to cut it as an edit
// control does), the '&' prefix marks, tab expansion and ellipses.

#include "platform/gdi/GdiTypes.h"

#include <QFontMetrics>
#include <QString>

#include <vector>

struct TextLayoutLine {
    QString text;
    int width = 0;
    int underline = -1;  // index in text of the character drawn underlined, -1 none
};

struct TextLayout {
    std::vector<TextLayoutLine> lines;
    int maxWidth = 0;
};

// Lays out the text for the DT_ format within a rectangle `width` pixels wide.
TextLayout LayoutDrawText(const QString& text, UINT format, int width, const QFontMetrics& metrics);

// Drops the '&' marks ("&&" stands for one '&'); underline receives the index of the first
// marked character, -1 when there is none.
QString StripPrefix(const QString& text, int* underline);
