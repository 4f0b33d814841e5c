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

// Closes the next message box and keeps its text.
class NextMessageBox {
public:
    explicit NextMessageBox(QWidget* except = nullptr)
        : m_modal([this](QWidget* modal) {
              if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                  m_text = box->text();
                  box->accept();
              }
          }, except)
    {
    }
    QString Text() const { return m_text; }

private:
    QString m_text;
    NextModal m_modal;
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
