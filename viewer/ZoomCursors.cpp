#include "viewer/ZoomCursors.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kSize = 32;
constexpr QPointF kLens(11.5, 11.5);
constexpr double kLensRadius = 8;
constexpr double kSign = 4;   // half the length of the plus and minus strokes

// Lens, handle and sign, in one pen; drawn twice, wide in white and narrow in black, so that
// the glass shows on dark and light pictures alike.
void DrawGlass(QPainter& painter, bool zoomIn, const QPen& pen, double handleWidth)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(kLens, kLensRadius, kLensRadius);
    painter.drawLine(kLens + QPointF(-kSign, 0), kLens + QPointF(kSign, 0));
    if (zoomIn)
        painter.drawLine(kLens + QPointF(0, -kSign), kLens + QPointF(0, kSign));
    QPen handle = pen;
    handle.setWidthF(handleWidth);
    handle.setCapStyle(Qt::RoundCap);
    painter.setPen(handle);
    painter.drawLine(kLens + QPointF(6.5, 6.5), QPointF(kSize - 4, kSize - 4));
}

}   // namespace

QCursor MagnifierCursor(bool zoomIn)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawGlass(painter, zoomIn, QPen(Qt::white, 4), 6);
    DrawGlass(painter, zoomIn, QPen(Qt::black, 1.6), 3.5);
    painter.end();
    return QCursor(pixmap, static_cast<int>(kLens.x()), static_cast<int>(kLens.y()));
}
