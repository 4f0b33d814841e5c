#pragma once

// Driving the e-mail dialogs from a test: answering the modal windows they open and waiting
// for what they do on timers.

#include "support/EventLoopWait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace wizardtest {

// Runs `action` on the next modal window (message box or dialog) once it is open, as long
// as the object lives. A window the action should have closed and that is still open after
// half a minute fails the test, naming it, and is closed, so the test cannot hang on it.
class NextModal {
public:
    static constexpr int kCloseWithinMs = 30000;

    explicit NextModal(std::function<void(QWidget*)> action, QWidget* except = nullptr)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action, except] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_didAnswer)
                return CheckClosed(modal);
            if (!modal || modal == except)
                return;
            m_didAnswer = true;
            m_answered = modal;
            m_sinceAnswer.start();
            action(modal);
        });
        m_timer.start();
    }

private:
    void CheckClosed(QWidget* modal)
    {
        if (!m_answered || modal != m_answered) {
            m_timer.stop();
            return;
        }
        if (m_sinceAnswer.elapsed() < kCloseWithinMs)
            return;
        m_timer.stop();
        ADD_FAILURE() << "the answered " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\" stayed open";
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    bool m_didAnswer = false;
    QPointer<QWidget> m_answered;
    QElapsedTimer m_sinceAnswer;
};

// Closes the next message box, leaving other modal windows alone, and keeps its text, its
// details and the format the box shows it in.
class NextMessageBox {
public:
    explicit NextMessageBox(QWidget* except = nullptr)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, except] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == except)
                return;
            m_timer.stop();
            m_text = box->text();
            m_details = box->detailedText();
            m_format = box->textFormat();
            box->accept();
        });
        m_timer.start();
    }
    QString Text() const { return m_text; }
    QString DetailedText() const { return m_details; }
    Qt::TextFormat Format() const { return m_format; }

private:
    QTimer m_timer;
    QString m_text;
    QString m_details;
    Qt::TextFormat m_format = Qt::AutoText;
};

} // namespace wizardtest
