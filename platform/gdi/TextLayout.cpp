/*
 * Turns DrawText input into measured lines. StripPrefix removes the '&' marks first, then tabs are
 * expanded and the text is split at CR, LF or CR LF into paragraphs. Each paragraph is kept whole
 * or broken into words that fit the width. Each line then gets its underline position, its width
 * and, when it is too wide under an ellipsis flag, elided text. Every measure comes from the
 * caller's QFontMetrics.
 */
#include "platform/gdi/TextLayout.h"

namespace {

// Covers the ranges from CJK radicals through unified ideographs, compatibility ideographs,
// full-width forms and Hangul syllables.
bool IsCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) ||
           (u >= 0xAC00 && u <= 0xD7AF);
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Tab stops fall every 8 characters of the output so far, so "ab\tc" gives "ab", then 6 spaces,
// then "c".
QString ExpandTabs(const QString& line)
{
    QString out;
    for (QChar c : line) {
        if (c == u'\t') {
            do
                out += u' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

struct Word {
    int start = 0;  // first character of the word
    int end = 0;    // one past its last character, before the blanks that follow it
    int next = 0;   // one past the blanks
};

// Each CJK character is a word by itself. Other words run to the next blank or CJK character, and
// the blanks after a word belong to it through next. Leading blanks make a word whose start equals
// its end.
std::vector<Word> SplitWords(const QString& s)
{
    std::vector<Word> words;
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n) {
        Word w;
        w.start = i;
        if (IsCjk(s[i])) {
            ++i;
        } else {
            while (i < n && !IsBlank(s[i]) && !IsCjk(s[i]))
                ++i;
        }
        w.end = i;
        while (i < n && IsBlank(s[i]))
            ++i;
        w.next = i;
        words.push_back(w);
    }
    return words;
}

// Breaks one paragraph into lines that fit `width`; returns start offsets and lengths.
// A word wider than the line, cut into pieces that fit (at least one character each).
void SplitLongWord(const QString& s, const Word& w, int width, const QFontMetrics& fm, std::vector<Word>& out)
{
    int start = w.start;
    while (start < w.end) {
        // Every piece takes at least one character, so the loop always advances, even when a
        // single character is wider than width.
        int end = start + 1;
        while (end < w.end && fm.horizontalAdvance(s.mid(start, end + 1 - start)) <= width)
            ++end;
        // Only the last piece keeps the word's trailing blanks.
        out.push_back({start, end, end == w.end ? w.next : end});
        start = end;
    }
}

void BreakParagraph(const QString& para, int offset, int width, bool breakWords, const QFontMetrics& fm,
                    std::vector<std::pair<int, int>>& out)
{
    std::vector<Word> words = SplitWords(para);
    if (breakWords) {
        std::vector<Word> pieces;
        for (const Word& w : words) {
            if (fm.horizontalAdvance(para.mid(w.start, w.end - w.start)) > width)
                SplitLongWord(para, w, width, fm, pieces);
            else
                pieces.push_back(w);
        }
        words = std::move(pieces);
    }
    // An empty paragraph still gives one empty line, so blank lines keep their place.
    if (words.empty()) {
        out.push_back({offset, 0});
        return;
    }
    // Measuring from lineStart to the word's end, without its blanks, means trailing blanks never
    // push a word onto the next line. The first word of a line is always placed, so a too-wide
    // unbroken word sits alone on its line.
    int lineStart = 0;
    int lineEnd = 0;  // end of the last word on the line, without its blanks
    bool empty = true;
    for (const Word& w : words) {
        if (!empty && fm.horizontalAdvance(para.mid(lineStart, w.end - lineStart)) > width) {
            out.push_back({offset + lineStart, lineEnd - lineStart});
            lineStart = w.start;
        }
        lineEnd = w.end;
        empty = false;
    }
    out.push_back({offset + lineStart, lineEnd - lineStart});
}

} // namespace

// "&&" yields one '&' with no mark, and a lone '&' at the end stays as text. For example, "&File"
// gives "File" with underline 0. Only the first mark counts.
QString StripPrefix(const QString& text, int* underline)
{
    QString out;
    int marked = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && marked < 0)
                marked = static_cast<int>(out.size());
        }
        out += text[i];
    }
    if (underline)
        *underline = marked;
    return out;
}

TextLayout LayoutDrawText(const QString& input, UINT format, int width, const QFontMetrics& fm)
{
    int underline = -1;
    QString text = (format & DT_NOPREFIX) ? input : StripPrefix(input, &underline);
    if (format & DT_EXPANDTABS)
        text = ExpandTabs(text);

    // Line spans (offset, length) within text.
    std::vector<std::pair<int, int>> spans;
    if (format & DT_SINGLELINE) {
        spans.push_back({0, static_cast<int>(text.size())});
    } else {
        int start = 0;
        const int n = static_cast<int>(text.size());
        // Running up to i == n also closes the last paragraph, which has no break after it.
        for (int i = 0; i <= n; ++i) {
            if (i < n && text[i] != u'\r' && text[i] != u'\n')
                continue;
            const QString para = text.mid(start, i - start);
            if (format & DT_WORDBREAK)
                BreakParagraph(para, start, width, (format & DT_EDITCONTROL) != 0, fm, spans);
            else
                spans.push_back({start, i - start});
            // CR LF counts as one break, while CR or LF alone each end a paragraph, so "a\n\nb"
            // gives an empty middle line.
            if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }

    TextLayout layout;
    for (const auto& [offset, length] : spans) {
        TextLayoutLine line;
        line.text = text.mid(offset, length);
        if (format & DT_SINGLELINE)
            line.text.replace(u'\r', u' ').replace(u'\n', u' ');
        // The underline stays only on the line whose span holds it; a mark in blanks dropped
        // between lines is lost.
        if (underline >= offset && underline < offset + length)
            line.underline = underline - offset;
        line.width = fm.horizontalAdvance(line.text);
        if (line.width > width && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
            // DT_PATH_ELLIPSIS cuts the middle; the other two flags cut the end.
            const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
            line.text = fm.elidedText(line.text, mode, width);
            line.width = fm.horizontalAdvance(line.text);
            // An underline index past the shortened text is cleared.
            if (line.underline >= line.text.size())
                line.underline = -1;
        }
        layout.maxWidth = std::max(layout.maxWidth, line.width);
        layout.lines.push_back(std::move(line));
    }
    return layout;
}
