#pragma once
// What the viewer tests share: pictures that show any lost or shifted pixel, waiting on the
// event loop, answering the message boxes and file dialogs a command opens, mouse gestures on
// a widget, the viewer frame made as the program makes it, and the view hosted in the
// stand-in frame with a picture loaded from a file.

#include "ViewerTestFrame.h"

#include "appcore/EnvManager.h"
#include "imaging/ImageEx.h"
#include "platform/framework/CommandActions.h"
#include "support/ChooseFile.h"
#include "support/EventLoopWait.h"
#include "support/PatternPicture.h"
#include "support/TempDir.h"
#include "viewer/EditFrameWnd.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace viewertest {

using lxtest::Pattern;

inline std::string SavePicture(const lxtest::TempDir& dir, const std::string& name, const CxImage& img)
{
    const auto path = dir / name;
    EXPECT_TRUE(img.Save(path, CXIMAGE_FORMAT_BMP)) << img.GetLastError();
    return path.string();
}

// How long a picture may take to load on a busy machine.
constexpr std::chrono::seconds kLoadDeadline(60);

// Waits until the view shows what it loaded from `path`: the full picture, or the reason the
// file did not load.
inline testing::AssertionResult WaitForPicture(const CImageEditWnd& view, const QString& path)
{
    if (lxtest::ProcessEventsUntil([&] { return view.GetPath() == path && !view.IsLoading(); }, kLoadDeadline))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the view never showed " << path.toStdString() << " (it is on "
                                       << view.GetPath().toStdString() << (view.IsLoading() ? ", loading)" : ")");
}

// Waits until the viewer shows picture n of its list, as WaitForPicture does for the view.
inline testing::AssertionResult WaitForPicture(const CEditFrameWnd* frame, int n)
{
    if (frame->GetCurrentIndex() != n)
        return testing::AssertionFailure() << "the viewer is on entry " << frame->GetCurrentIndex() << ", not " << n;
    return WaitForPicture(*frame->View(), frame->PathAt(n));
}

// Loads `path` into the view and waits until it is shown.
inline testing::AssertionResult LoadPicture(CImageEditWnd& view, const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!view.LoadImage(file, -1))
        return testing::AssertionFailure() << "the view kept its picture instead of loading " << path;
    return WaitForPicture(view, file);
}

// Runs `look` once when the view is about to take the closing report of its decode: what the
// view shows then is what it showed while the full picture decoded.
class BeforeFullPicture : public QObject {
public:
    BeforeFullPicture(CImageEditWnd& view, std::function<void()> look) : m_look(std::move(look))
    {
        view.installEventFilter(this);
    }
    bool Looked() const { return m_looked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_looked && event->type() == CWndMessageEvent::Type()
            && static_cast<CWndMessageEvent*>(event)->message == WM_PICTURE_DECODED) {
            m_looked = true;
            m_look();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_look;
    bool m_looked = false;
};

// Answers every message box opened while it lives with `button` and counts them.
struct MessageBoxAnswerer {
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                texts << box->text();
                // The box answers what was clicked; an error box has only OK.
                if (QAbstractButton* b = box->button(button))
                    b->click();
                else
                    box->done(QMessageBox::Ok);
            }
        });
        timer.start();
    }
    QTimer timer;
    int shown = 0;
    QStringList texts;
};

// Answers the file dialogs opened while it lives: the next path of `paths` is chosen, an
// empty one (or none left) cancels. Records what each dialog proposed.
struct FileDialogAnswerer {
    explicit FileDialogAnswerer(QStringList answers) : paths(std::move(answers))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++shown;
            proposed.append(dialog->selectedFiles().value(0));
            filters.append(dialog->selectedNameFilter());
            const QString path = paths.isEmpty() ? QString() : paths.takeFirst();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            lxtest::ChooseFile(dialog, path);
        });
        timer.start();
    }
    QTimer timer;
    QStringList paths;
    int shown = 0;
    QStringList proposed;
    QStringList filters;
};

inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Drag(QWidget* w, QPoint from, QPoint to)
{
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The viewer frame made as the program makes it, kept when closed so the test can look at it.
inline CEditFrameWnd* OpenViewer(const QStringList& paths, int current)
{
    auto* frame = qobject_cast<CEditFrameWnd*>(CreateViewerFrame(paths, current));
    EXPECT_NE(frame, nullptr);
    if (frame)
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
    return frame;
}

// Chooses a command of the viewer frame as its menu does: the states are brought up to date
// as when the menu opens, and a command that is off does nothing.
inline void Choose(CEditFrameWnd* frame, UINT id)
{
    frame->Commands()->UpdateActions();
    QAction* action = frame->Commands()->Action(id);
    EXPECT_TRUE(action->isEnabled()) << id;
    action->trigger();
}

// The view in the stand-in frame at 400 x 300, on a background of RGB(1, 2, 3).
class ViewFixture : public testing::Test {
protected:
    void SetUp() override
    {
        env.m_crViewerBackground = RGB(1, 2, 3);
        env.m_bShowProgress = 1;
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
    }
    void Load(const CxImage& img)
    {
        path = SavePicture(dir, "picture.bmp", img);
        // Changes of the previous case are dropped.
        MessageBoxAnswerer answer(QMessageBox::No);
        ASSERT_TRUE(LoadPicture(frame.view, path));
    }
    // Runs a command through the frame's route, as a menu would, and waits for its end.
    void Run(UINT id)
    {
        ASSERT_TRUE(ExecuteCommand(&frame, id)) << id;
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, std::chrono::seconds(5)));
    }

    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    std::string path;
};

}   // namespace viewertest
