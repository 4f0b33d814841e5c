/*
 * Sets layout margins that leave a one-pixel strip, then paints that strip. Flat draws a
 * Dark-coloured rectangle. Sunken fills with the Button colour and draws Shadow lines on the top
 * and left; its child covers the right and bottom edges.
 */
#include "browser/PaneBorder.h"

#include <QPainter>
#include <QVBoxLayout>

CPaneBorder::CPaneBorder(Style style, QWidget* parent) : QWidget(parent), m_style(style)
{
    auto* layout = new QVBoxLayout(this);
    if (style == Flat)
        layout->setContentsMargins(1, 1, 1, 1);
    else
        layout->setContentsMargins(1, 1, 0, 0);
    layout->setSpacing(0);
}

void CPaneBorder::SetChild(QWidget* child)
{
    layout()->addWidget(child);
}

void CPaneBorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_style == Flat) {
        painter.setPen(palette().color(QPalette::Dark));
        // Shrunk by one so the right and bottom lines fall inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
}
