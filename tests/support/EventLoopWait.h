#pragma once
// Waiting in widget tests: running the event loop until a condition holds, and choosing a file
// in a file dialog as a user would.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QThread>

#include <functional>

namespace lxtest {

// Runs the event loop until `done` holds or the time is up; the final answer of `done`.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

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
