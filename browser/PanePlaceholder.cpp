/*
 * Shows its text centred and wrapped, in the Mid colour on the Base background, at least 40 by 40
 * pixels.
 */
#include "browser/PanePlaceholder.h"

CPanePlaceholder::CPanePlaceholder(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Mid);
    setMinimumSize(40, 40);
}
