#pragma once
// Answers the dialogs of a scan as a user would, through their visible controls: picks the
// test device in the scanner list and presses OK, sets mode, resolution and source in the scan
// dialog and presses 扫描, names each picture in the save dialog (an empty name cancels), and
// answers message boxes with OK, keeping their texts. With `cancelDuringRead` it presses 取消
// in the progress dialog once the page is partly read, with `cancelWhen` once the dialog
// shows and that condition holds; with `cancelSearch` it presses Cancel in the scanner list while it is still
// searching; with `cancelAtSave` it presses 取消 in the progress dialog as it names that page's
// file (1 for the first), so the press comes while the page is saved; with `giveUpWait` it
// presses 取消 in the busy indicator of a wait on the scanner; it closes `closeWindow`, as its
// title bar would, once `closeWhen` holds. Each dialog is answered once: a click queued for a dialog that has already
// closed would start what it starts a second time.

#include "support/ChooseFile.h"
#include "support/SaneTestBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace lxtest {

struct ScanChoices {
    QString mode = QStringLiteral("Gray");
    int resolution = 50;
    QString source = QStringLiteral("Flatbed");
    double size = 0;   // width and height of the area in millimetres; 0 keeps the device's
};

class ScanDialogDriver {
public:
    ScanDialogDriver(ScanChoices choices, QStringList paths) : savePaths(std::move(paths)), m_choices(std::move(choices))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }

    bool cancelDuringRead = false;
    std::function<bool()> cancelWhen;
    bool cancelSearch = false;
    int cancelAtSave = 0;
    // How cancelAtSave presses 取消; a test that links Qt Test presses with the mouse, so the
    // press passes through the event filters as a user's does.
    std::function<void(QAbstractButton*)> press = [](QAbstractButton* button) { button->click(); };
    bool giveUpWait = false;
    QPointer<QWidget> closeWindow;
    std::function<bool()> closeWhen;
    QStringList savePaths;
    QStringList messages;
    int saveDialogs = 0;
    bool sawScanDialog = false;
    QElapsedTimer cancelled;         // started when 取消 was pressed
    QElapsedTimer searchCancelled;   // started when Cancel was pressed in the scanner list
    QElapsedTimer gaveUp;            // started when 取消 was pressed in a busy indicator

private:
    static QWidget* Visible(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == name)
                return w;
        return nullptr;
    }

    void Answer()
    {
        if (closeWindow && closeWhen && closeWhen())
            closeWindow->close();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->done(QMessageBox::Ok);
        } else if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            AnswerSave(files);
        } else if (QWidget* busy = Visible(QStringLiteral("scanner-busy")); busy && giveUpWait) {
            gaveUp.start();
            busy->findChild<QPushButton*>()->click();
        } else if (QWidget* select = Visible(QStringLiteral("select-source"))) {
            ChooseTestDevice(select);
        } else if (QWidget* settings = Visible(QStringLiteral("scan-settings"))) {
            if (settings != m_scanned)
                SetAndScan(settings);
        } else if (QWidget* progress = Visible(QStringLiteral("scan-progress"))) {
            const bool read = progress->findChild<QProgressBar*>()->value() > 0;
            if (!cancelled.isValid() && ((cancelWhen && cancelWhen()) || (cancelDuringRead && read))) {
                cancelled.start();
                progress->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        }
    }

    void AnswerSave(QFileDialog* dialog)
    {
        ++saveDialogs;
        const QString path = savePaths.isEmpty() ? QString() : savePaths.takeFirst();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        QWidget* progress = Visible(QStringLiteral("scan-progress"));
        if (saveDialogs == cancelAtSave && progress) {
            // Queued now, so it is pressed in the wait that follows the file's choice.
            cancelled.start();
            auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("cancel"));
            QMetaObject::invokeMethod(cancel, [this, cancel] { press(cancel); }, Qt::QueuedConnection);
        }
        ChooseFile(dialog, path);
    }

    void ChooseTestDevice(QWidget* dialog)
    {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("sources"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        if (cancelSearch && !ok->isEnabled()) {
            searchCancelled.start();
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        if (!ok->isEnabled())
            return;   // still listing
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String(kSaneTestDevice))
                list->setCurrentRow(i);
        ok->click();
    }

    void SetAndScan(QWidget* dialog)
    {
        sawScanDialog = true;
        m_scanned = dialog;
        dialog->findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentText(m_choices.mode);
        dialog->findChild<QSpinBox*>(QStringLiteral("resolution"))->setValue(m_choices.resolution);
        dialog->findChild<QComboBox*>(QStringLiteral("source"))->setCurrentText(m_choices.source);
        if (m_choices.size > 0)
            for (const char* side : {"width", "height"})
                dialog->findChild<QDoubleSpinBox*>(QLatin1String(side))->setValue(m_choices.size);
        // Clicked from the event loop: the scan runs its own dialogs, which this timer answers.
        QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(QStringLiteral("scan")), &QPushButton::click,
                                  Qt::QueuedConnection);
    }

    ScanChoices m_choices;
    QPointer<QWidget> m_scanned;   // the scan dialog whose 扫描 is pressed
    QTimer m_timer;
};

}   // namespace lxtest
