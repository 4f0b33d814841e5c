/*
 * Applies a creation call's parent, rectangle and WS_DISABLED and WS_VISIBLE bits to a Qt widget;
 * other style bits change nothing.
 */
#include "platform/framework/WindowStyles.h"

#include <QWidget>

void PlaceChildWindow(QWidget* window, DWORD style, const RECT& rect, QWidget* parent)
{
    window->setParent(parent);
    window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    window->setEnabled(!(style & WS_DISABLED));
    window->setVisible((style & WS_VISIBLE) != 0);
}
