#pragma once
// Keeps a window that is scanning alive until its scan code has returned. The scan's waits turn
// the event loop, and a window's close (the title bar's, or the program ending) may come in any
// of them; a window deleted on close would be gone under the code that goes on after the wait.
// While held, a close is refused and remembered, and what the window waits for is given up
// (the busy indicator's wait, the scanner's dialogs); when the outermost hold ends, the close
// is made again from the event loop, where nothing of the scan runs any more.

#include <QObject>
#include <QPointer>
#include <QWidget>

class CCloseHold : public QObject {
public:
    // Holds the closes of `widget`'s window while it lives; holds nest.
    class Scope {
    public:
        Scope(CCloseHold& hold, QWidget* widget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CCloseHold& m_hold;
    };

    // A close came during the hold: what follows the wait is dropped.
    bool CloseHeld() const { return m_closeHeld; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Begin(QWidget* widget);
    void End();
    void GiveUpWaits();

    QPointer<QWidget> m_window;
    int m_depth = 0;
    bool m_closeHeld = false;
};
