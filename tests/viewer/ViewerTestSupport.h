#pragma once
// What the image view's tests share: pictures that show any lost or shifted pixel, waiting
// on the event loop, and answering message boxes.

#include "imaging/ImageEx.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace viewertest {

// A picture whose every pixel differs from its neighbours, so any shift or lost row shows.
inline CImageEx Pattern(int w, int h)
{
    CImageEx img;
    img.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7 + y), BYTE(y * 3), BYTE(x ^ y), 0});
    return img;
}

inline std::string SavePicture(const lxtest::TempDir& dir, const std::string& name, const CxImage& img)
{
    const auto path = dir / name;
    EXPECT_TRUE(img.Save(path, CXIMAGE_FORMAT_BMP)) << img.GetLastError();
    return path.string();
}

// Runs the event loop until `done` holds or the time is up; the final answer of `done`.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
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

inline void Spin(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// Answers the next message box with `button` and counts the boxes shown.
struct MessageBoxAnswerer {
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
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
};

} // namespace viewertest
