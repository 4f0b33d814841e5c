#pragma once

// Driving the e-mail dialogs from a test: answering the modal windows they open and waiting
// for what they do on timers.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <functional>

namespace wizardtest {

// Runs `action` on the next modal window (message box or dialog) once it is open, as long
// as the object lives.
class NextModal {
public:
    explicit NextModal(std::function<void(QWidget*)> action, QWidget* except = nullptr)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action, except] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == except)
                return;
            m_timer.stop();
            action(modal);
        });
        m_timer.start();
    }
    bool Answered() const { return !m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Closes the next message box, leaving other modal windows alone, and keeps its text and
// the format the box shows it in.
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
            m_format = box->textFormat();
            box->accept();
        });
        m_timer.start();
    }
    QString Text() const { return m_text; }
    Qt::TextFormat Format() const { return m_format; }

private:
    QTimer m_timer;
    QString m_text;
    Qt::TextFormat m_format = Qt::AutoText;
};

// Processes events until `done` holds or the time is up; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace wizardtest
