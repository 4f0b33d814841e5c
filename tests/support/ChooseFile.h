#pragma once
// Choosing a file in an open file dialog as a user would.

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

namespace lxtest {

// Chooses `path` in an open file dialog and presses its accept button's action.
inline void ChooseFile(QFileDialog* dialog, const QString& path)
{
    // selectFile leaves a focused name field as it is, so the field gives up the focus.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clearFocus();
    dialog->selectFile(path);
    // Through the base, where accept is public; the dialog's own accept still runs.
    static_cast<QDialog*>(dialog)->accept();
}

}   // namespace lxtest
