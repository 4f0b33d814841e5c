#pragma once
// Answers the dialogs of a scan as a user would, through their visible controls: picks the
// test device in the scanner list and presses OK, sets mode, resolution and source in the scan
// dialog and presses 扫描, names each picture in the save dialog (an empty name cancels), and
// answers message boxes with OK, keeping their texts. With `cancelDuringRead` it presses 取消
// in the progress dialog once the page is partly read.

#include "support/EventLoopWait.h"
#include "support/SaneTestBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace lxtest {

struct ScanChoices {
    QString mode = QStringLiteral("Gray");
    int resolution = 50;
    QString source = QStringLiteral("Flatbed");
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
    QStringList savePaths;
    QStringList messages;
    int saveDialogs = 0;
    bool sawScanDialog = false;
    QElapsedTimer cancelled;   // started when 取消 was pressed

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
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->done(QMessageBox::Ok);
        } else if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            AnswerSave(files);
        } else if (QWidget* select = Visible(QStringLiteral("select-source"))) {
            ChooseTestDevice(select);
        } else if (QWidget* settings = Visible(QStringLiteral("scan-settings"))) {
            SetAndScan(settings);
        } else if (QWidget* progress = Visible(QStringLiteral("scan-progress"))) {
            if (cancelDuringRead && !cancelled.isValid() && progress->findChild<QProgressBar*>()->value() > 0) {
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
        ChooseFile(dialog, path);
    }

    static void ChooseTestDevice(QWidget* dialog)
    {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("sources"));
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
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
        dialog->findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentText(m_choices.mode);
        dialog->findChild<QSpinBox*>(QStringLiteral("resolution"))->setValue(m_choices.resolution);
        dialog->findChild<QComboBox*>(QStringLiteral("source"))->setCurrentText(m_choices.source);
        // Clicked from the event loop: the scan runs its own dialogs, which this timer answers.
        QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(QStringLiteral("scan")), &QPushButton::click,
                                  Qt::QueuedConnection);
    }

    ScanChoices m_choices;
    QTimer m_timer;
};

}   // namespace lxtest
