/*
 * Builds the program's message boxes, whose text is always plain, and takes the fallback caption
 * from the string table.
 */
#include "platform/framework/PlainMessageBox.h"

#include "platform/framework/core/BackgroundTask.h"
#include "res/StringTable.h"

namespace {
constexpr UINT IDS_APP_TITLE = 57344;
}

QString CPlainMessageBox::AppTitle()
{
    return LoadStringRes(IDS_APP_TITLE);
}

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
    // With standard buttons, exec returns the chosen button's value, so casting it gives the
    // StandardButton.
    return static_cast<StandardButton>(box.exec());
}

void CPlainMessageBox::ShowThreadStartFailure(QWidget* parent)
{
    // The caption is the title of the parent's top-level window; no parent or an empty title falls
    // back to AppTitle.
    const QString title = parent ? parent->window()->windowTitle() : QString();
    Show(parent, Critical, title.isEmpty() ? AppTitle() : title, ThreadStartFailureText());
}
