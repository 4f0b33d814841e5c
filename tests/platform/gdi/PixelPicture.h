#pragma once
// Pictures of small images as rows of letters, so a test can state which pixels a drawing
// call covers and show both pictures when they differ.

#include "platform/wintypes/WinTypes.h"

#include <QImage>

#include <map>
#include <string>
#include <vector>

namespace lxtest {

using Legend = std::map<char, COLORREF>;

inline Legend DefaultLegend()
{
    return {{'.', RGB(255, 255, 255)}, {'#', RGB(0, 0, 0)}, {'r', RGB(255, 0, 0)}, {'g', RGB(0, 255, 0)},
            {'b', RGB(0, 0, 255)}};
}

// The image as rows of the legend's letters; '?' for a colour the legend does not name.
inline std::vector<std::string> Picture(const QImage& image, const Legend& legend)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const COLORREF c = RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
            char letter = '?';
            for (const auto& [l, colour] : legend)
                if (colour == c) {
                    letter = l;
                    break;
                }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// The expected picture with every letter replaced by the first letter of the same colour, so
// legends may give one colour several names.
inline std::vector<std::string> Canonical(const std::vector<std::string>& rows, const Legend& legend)
{
    std::vector<std::string> out = rows;
    for (auto& row : out)
        for (char& ch : row) {
            const auto it = legend.find(ch);
            if (it == legend.end())
                continue;
            for (const auto& [l, colour] : legend)
                if (colour == it->second) {
                    ch = l;
                    break;
                }
        }
    return out;
}

inline std::string Joined(const std::vector<std::string>& rows)
{
    std::string s;
    for (const auto& r : rows)
        s += "\n  " + r;
    return s;
}

} // namespace lxtest
