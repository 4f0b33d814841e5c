// The scanner helper against SANE's test backend, driven through its dialogs as a user would:
// a feeder run hands its pictures over in order, 取消 in the progress dialog stops a slow read
// within a second with nothing handed over, a failing device is shown with SANE's text, and
// without libsane nothing loads and every call fails.
#include "platform/framework/core/Profile.h"
#include "platform/kit/CxImage.h"
#include "platform/scanner/TwainHelper.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "support/ScanDialogs.h"
#include "support/TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window that acquires pictures, keeping each one it is given.
class ScanWindow : public QWidget, public CTwainHelper {
public:
    ScanWindow() { LoadSourceManager(this); }
    void OnImageAcquired(const QByteArray& packedDib, const TW_IMAGEINFO& info) override
    {
        CxImage picture;
        EXPECT_TRUE(picture.CreateFromHANDLE(reinterpret_cast<const BYTE*>(packedDib.constData()), std::size_t(packedDib.size())));
        EXPECT_EQ(LONG(picture.GetWidth()), info.ImageWidth);
        EXPECT_EQ(LONG(picture.GetHeight()), info.ImageLength);
        pictures.push_back(std::move(picture));
    }
    std::vector<CxImage> pictures;
};

// Chooses the test device, acquires `count` pictures and waits until the source is closed.
void AcquireWithDialogs(ScanWindow& window, int count)
{
    ASSERT_TRUE(window.SelectSource());
    ASSERT_TRUE(window.Acquire(count));
    EXPECT_TRUE(window.IsSourceEnabled());
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }));
}

TEST(TwainHelperTest, FeederRunGivesThreePicturesInOrderLikeScanimage)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    ScanWindow window;
    ASSERT_TRUE(window.IsSourceManagerLoaded());
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 50, QStringLiteral("Automatic Document Feeder")}, {});
    AcquireWithDialogs(window, 3);
    EXPECT_TRUE(driver.sawScanDialog);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(window.pictures.size(), 3u);

    lxtest::PnmPicture want;
    ASSERT_TRUE(lxtest::ScanWithScanimage("--mode Color --resolution 50 --source 'Automatic Document Feeder'",
                                          dir / "want.pnm", want));
    for (const CxImage& picture : window.pictures)
        EXPECT_EQ(lxtest::DifferingPixels(picture, want), 0);
    // The device used is the default next time; the manager stays open for another run.
    EXPECT_EQ(GetProfileString(QStringLiteral("Scanner"), QStringLiteral("Default Source")), QLatin1String(lxtest::kSaneTestDevice));
    EXPECT_TRUE(window.IsSourceManagerLoaded());
    EXPECT_FALSE(window.IsSourceEnabled());
}

TEST(TwainHelperTest, CancelDuringSlowReadStopsWithinASecondWithNothing)
{
    lxtest::WriteSaneTestConfig({"read-delay true", "read-delay-duration 200000", "read-limit true", "read-limit-size 4096"});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({QStringLiteral("Color"), 100, QStringLiteral("Flatbed")}, {});
    driver.cancelDuringRead = true;
    ASSERT_TRUE(window.SelectSource());
    ASSERT_TRUE(window.Acquire(1));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return driver.cancelled.isValid(); }));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !window.IsSourceOpen(); }, 2000));
    EXPECT_LT(driver.cancelled.elapsed(), 1000);
    EXPECT_TRUE(window.pictures.empty());
    EXPECT_EQ(window.LastResult(), TWRC_CANCEL);
    EXPECT_TRUE(driver.messages.isEmpty());
}

// A failure is told with SANE's own text; its condition code stays in the status.
TEST(TwainHelperTest, JammedFeederIsShownWithSaneText)
{
    lxtest::WriteSaneTestConfig({"read-status-code \"SANE_STATUS_JAMMED\""});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    AcquireWithDialogs(window, 1);
    EXPECT_TRUE(window.pictures.empty());
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("Document feeder jammed"))) << driver.messages[0].toStdString();
    EXPECT_EQ(window.LastResult(), TWRC_FAILURE);
    EXPECT_EQ(window.Status().ConditionCode, TWCC_PAPERJAM);
}

TEST(TwainHelperTest, DeviceThatCannotBeOpenedIsShown)
{
    lxtest::WriteSaneTestConfig({});
    ScanWindow window;
    lxtest::ScanDialogDriver driver({}, {});
    TW_IDENTITY missing;
    missing.ProductName = QStringLiteral("test:9");
    EXPECT_FALSE(window.OpenSource(&missing));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_TRUE(driver.messages[0].contains(QStringLiteral("test:9")));
    EXPECT_EQ(window.Status().ConditionCode, TWCC_BADVALUE);
}

TEST(TwainHelperTest, WithoutLibsaneNothingLoadsAndEveryCallFails)
{
    CSaneLibrary::SetLibraryName("libsane-missing.so.1");
    {
        ScanWindow window;
        EXPECT_FALSE(window.IsSourceManagerLoaded());
        EXPECT_FALSE(window.SelectSource());
        EXPECT_FALSE(window.OpenSource());
        EXPECT_FALSE(window.Acquire(1));
        EXPECT_EQ(window.LastResult(), TWRC_FAILURE);
    }
    CSaneLibrary::SetLibraryName("libsane.so.1");
    ScanWindow window;
    EXPECT_TRUE(window.IsSourceManagerLoaded());
}

}   // namespace
