#pragma once
// An effect dialog shown over an image view that holds a small picture, for the dialogs'
// tests: the dialog previews on the view as it does in the viewer.

#include "ViewerTestFrame.h"
#include "ViewerTestSupport.h"

#include "appcore/EnvManager.h"
#include "support/KitPictures.h"

#include "platform/framework/DataExchange.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

namespace viewertest {

// A click on a widget at a point of its own.
inline void Click(QWidget* w, QPoint at)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

// A click on an angle dial at 0, 90, 180 or 270 degrees, clockwise from three o'clock.
inline void ClickDial(QWidget* dial, int degrees)
{
    const QPoint c(dial->width() / 2, dial->height() / 2);
    const int r = 20;
    const QPoint offsets[] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    Click(dial, c + offsets[degrees / 90 % 4]);
}

template <class Dialog>
class DialogOnView : public testing::Test {
protected:
    void SetUp() override
    {
        frame.view.SetEnvironment(&env);
        frame.show();
        frame.SetClientSize(400, 300);
        const std::string path = SavePicture(dir, "picture.bmp", Pattern(64, 48));
        ASSERT_TRUE(viewertest::LoadPicture(frame.view, path));
        original = kittest::Colours(*frame.view.GetImage());
        dlg = std::make_unique<Dialog>(&frame.view);
        dlg->show();
    }
    void TearDown() override
    {
        if (dlg && dlg->isVisible())
            dlg->reject();
    }
    bool Idle() { return lxtest::ProcessEventsUntil([this] { return !frame.view.IsBusy(); }, std::chrono::seconds(5)); }
    kittest::Grid Shown() const { return kittest::Colours(*frame.view.GetImage()); }
    void Type(int id, const QString& text) { FindDlgItem<QLineEdit>(dlg.get(), id)->setText(text); }
    lxtest::TempDir dir;
    CEnvManager env;
    CTestViewerFrame frame;
    kittest::Grid original;
    std::unique_ptr<Dialog> dlg;
};

} // namespace viewertest
