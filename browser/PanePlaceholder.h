#pragma once

#include <QLabel>

// Stands in a pane, or in the client area, until its own window is built: shows what it
// stands for.
class CPanePlaceholder : public QLabel {
    Q_OBJECT
public:
    CPanePlaceholder(const QString& text, QWidget* parent);
};
