#include "platform/framework/PlainMessageBox.h"

CPlainMessageBox::CPlainMessageBox(Icon icon, const QString& caption, const QString& text,
                                   StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, caption, text, buttons, parent)
{
    setTextFormat(Qt::PlainText);
}

QMessageBox::StandardButton CPlainMessageBox::Show(QWidget* parent, Icon icon, const QString& caption,
                                                   const QString& text, StandardButtons buttons,
                                                   StandardButton defaultButton)
{
    CPlainMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<StandardButton>(box.exec());
}
