#include "app/launchers/ProgramLaunchers.h"

#include "../../browser/FileListTestSupport.h"
#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "browser/MainFrame.h"
#include "browser/FileListCommands.h"
#include "imaging/ImageEx.h"
#include "platform/docking/Workspace.h"
#include "platform/framework/core/Profile.h"
#include "platform/framework/CommandActions.h"
#include "platform/kit/qt/KitClipboard.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "support/KitPictures.h"
#include "viewer/EditFrameWnd.h"
#include "viewer/ImageEditWnd.h"

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using lxtest::Q;

namespace {

namespace fs = std::filesystem;

// A browser on a folder, with the launchers plugged in as the program plugs them.
struct Browser {
    explicit Browser(const fs::path& folder)
    {
        PlugInLaunchers();
        EXPECT_TRUE(f.Show(Q(folder)));
    }
    ~Browser() { g_launchers = {}; }

    int Index(const QString& name) const
    {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetRecord(i)->m_strName == name)
                return i;
        return -1;
    }
    void SelectOnly(const QString& name)
    {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, i == Index(name) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // The command from the menu bar (menu 128), its state updated as when the menu opens.
    void FromMenuBar(UINT id)
    {
        QAction* action = f.frame->Commands()->Action(id);
        ASSERT_NE(action, nullptr);
        for (QMenu* menu : f.frame->menuBar()->findChildren<QMenu*>())
            if (menu->actions().contains(action))
                emit menu->aboutToShow();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    // The command from the list's context menu: a right click on the item, then the item
    // chosen with the keys.
    void FromContextMenu(const QString& item, UINT id, const QString& menuName)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), menuName);
            for (QAction* action : menu->actions())
                if (UINT(action->data().toInt()) == id && action->isEnabled()) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    chosen = true;
                    return;
                }
            menu->close();
        });
        RECT r{};
        ASSERT_TRUE(f.list->GetItemRect(Index(item), &r, LVIR_BOUNDS));
        QTest::mouseClick(f.list->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_TRUE(chosen);
        QApplication::processEvents();   // the chosen command is posted to the panel
    }

    lxtest::BrowserFixture f;
};

// The bitmap on the clipboard, rows top to bottom.
kittest::Grid ClipboardPicture()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kClipboardDibType)))
        return {};
    const QByteArray bytes = data->data(QString::fromLatin1(kClipboardDibType));
    CxImage image;
    if (!image.Decode(reinterpret_cast<const BYTE*>(bytes.constData()), std::size_t(bytes.size()), CXIMAGE_FORMAT_BMP))
        return {};
    return kittest::Colours(image);
}

// "复制图像" puts the selected picture on the clipboard from the menu bar and from the files'
// context menu; it is off while a folder is among the selection.
TEST(ProgramLaunchersTest, CopyImageFromBothMenus)
{
    for (const bool contextMenu : {false, true}) {
        SCOPED_TRACE(contextMenu ? "context menu 155" : "menu bar 128");
        lxtest::TempDir dir;
        fs::create_directories(dir / "sub");
        CxImage picture;
        kittest::Make24(picture, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
        ASSERT_TRUE(picture.Save(dir / "two.png", CXIMAGE_FORMAT_PNG));
        QGuiApplication::clipboard()->clear();
        Browser b(dir.path());
        b.SelectOnly("sub");
        EXPECT_FALSE(UpdateCmdUI(b.f.frame.get(), ID_FILE_COPY_IMAGE).m_enabled.value());
        b.SelectOnly("two.png");
        if (contextMenu)
            b.FromContextMenu("two.png", ID_FILE_COPY_IMAGE, "menu-155");
        else
            b.FromMenuBar(ID_FILE_COPY_IMAGE);
        EXPECT_EQ(ClipboardPicture(), (kittest::Grid{{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}));
    }
}

// "复制图像" on a picture that cannot be read says so with the decoder's text, not as a
// clipboard failure, and leaves the clipboard as it was.
TEST(ProgramLaunchersTest, CopyImageOfAnUnreadablePictureSaysWhy)
{
    lxtest::TempDir dir;
    CxImage picture;
    kittest::Make24(picture, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    ASSERT_TRUE(picture.Save(dir / "cut.png", CXIMAGE_FORMAT_PNG));
    fs::resize_file(dir / "cut.png", 40);
    CImageEx probe;
    ASSERT_FALSE(probe.LoadByExtension(Q(dir / "cut.png")));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Browser b(dir.path());
    b.SelectOnly("cut.png");
    QString said;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    answer.start(20);
    b.FromMenuBar(ID_FILE_COPY_IMAGE);
    answer.stop();
    EXPECT_EQ(said, LoadStringRes(61250).arg(Q(dir / "cut.png"), QString::fromUtf8(probe.GetLastError())));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// Three frames of 3 by 2 pixels, white with the top-left pixel in the frame's own colour.
constexpr std::uint32_t kMarks[] = {0xFF0000, 0x00FF00, 0x0000FF};

std::vector<CxImage> MarkedFrames()
{
    std::vector<CxImage> frames(3);
    for (int i = 0; i < 3; ++i) {
        kittest::Make24(frames[i], {{kMarks[i], 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}});
        frames[i].SetFrameDelay(10);
    }
    return frames;
}

// Every frame of the file, rows top to bottom.
std::vector<kittest::Grid> FramesOf(const fs::path& path)
{
    std::vector<kittest::Grid> out;
    for (long i = 0;; ++i) {
        CxImage frame;
        frame.SetFrame(i);
        if (!frame.Load(path))
            break;
        out.push_back(kittest::Colours(frame));
        if (i + 1 >= frame.GetNumFrames())
            break;
    }
    return out;
}

// A flip or turn from the browser's menu bar turns every frame of a GIF or TIFF in place; a
// file with frames its own format cannot hold (a GIF named .jpg) is refused with a message
// naming it, and stays as it was.
TEST(ProgramLaunchersTest, TurnsEveryFrameInPlace)
{
    const struct {
        const char* name;
        const char* file;
        DWORD writtenAs;
        UINT command;
        kittest::Grid after;   // of frame i, with kMarks[i] in place of 1
        bool refused;
    } cases[] = {
        {"GIF turned clockwise", "three.gif", CXIMAGE_FORMAT_GIF, ID_FILE_ROTATE_90, {{0xFFFFFF, 1}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}}, false},
        {"TIFF turned clockwise", "three.tif", CXIMAGE_FORMAT_TIF, ID_FILE_ROTATE_90, {{0xFFFFFF, 1}, {0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}}, false},
        {"TIFF flipped", "three.tif", CXIMAGE_FORMAT_TIF, ID_FILE_FLIP_VERT, {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {1, 0xFFFFFF, 0xFFFFFF}}, false},
        {"GIF named as a JPEG", "three.jpg", CXIMAGE_FORMAT_GIF, ID_FILE_ROTATE_90, {{1, 0xFFFFFF, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lxtest::TempDir dir;
        const std::vector<CxImage> frames = MarkedFrames();
        const fs::path file = dir / c.file;
        ASSERT_TRUE(frames[0].SaveFrames(file, {&frames[1], &frames[2]}, c.writtenAs));
        ASSERT_EQ(FramesOf(file).size(), 3u);
        const std::string before = lxtest::ReadFile(file);
        Browser b(dir.path());
        b.SelectOnly(c.file);
        QString report;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                report = box->detailedText();
                box->accept();
            }
        });
        answer.start(20);
        b.FromMenuBar(c.command);
        answer.stop();
        std::vector<kittest::Grid> expected;
        for (const std::uint32_t mark : kMarks) {
            kittest::Grid g = c.after;
            for (auto& row : g)
                for (auto& px : row)
                    px = px == 1 ? mark : px;
            expected.push_back(g);
        }
        EXPECT_EQ(FramesOf(file), expected);
        EXPECT_EQ(report.contains(Q(file)), c.refused) << report.toStdString();
        EXPECT_TRUE(!c.refused || lxtest::ReadFile(file) == before);
    }
}

// The application's own dialogs, which live on the top floor, open from the browser's menu bar
// through the launchers the program plugs in.
TEST(ProgramLaunchersTest, ApplicationDialogsOpenFromTheMenuBar)
{
    lxtest::TempDir dir;
    Browser b(dir.path());
    const struct {
        const char* name;
        UINT command;
        QString dialog;
    } cases[] = {{"about", ID_APP_ABOUT, "dialog-100"},
                 {"donation", ID_DONATE, "dialog-226"},
                 {"options", ID_OPTIONS, "COptionSheet"},
                 {"file types", ID_FILE_ASSOCIATIONS, "COptionSheet"}};
    for (const auto& c : cases) {
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->objectName();
                modal->close();
            }
        });
        b.FromMenuBar(c.command);
        EXPECT_EQ(shown, c.dialog) << c.name;
    }
}

// Start-up with "/ed FILE" and the browser's 查看/编辑 command make the viewer the same way: the
// folder's pictures in name order with the chosen one current, the frame in m_pViewerFrame and
// the main window, the viewer's workspace section; the browser hides behind the viewer and is
// where closing it returns, while a viewer opened at start-up is its own first window.
TEST(ProgramLaunchersTest, BothWaysOfOpeningTheViewerLeaveTheSameState)
{
    for (const bool fromBrowser : {false, true}) {
        SCOPED_TRACE(fromBrowser ? "browser's 查看/编辑" : "command line /ed");
        lxtest::TempDir dir;
        QStringList pictures;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            ASSERT_TRUE(lxtest::WritePicture(dir / name, 8, 8, RGBQUAD{0, 0, 0, 0}));
            pictures << Q(dir / name);
        }
        std::unique_ptr<Browser> browser;
        if (fromBrowser) {
            browser = std::make_unique<Browser>(dir.path());
            // As start-up leaves it: the browser is the shown main window.
            theApp.SetMainWindow(browser->f.frame.get());
            browser->f.frame->show();
            browser->f.pane->OnSort(ID_SORT_BY_NAME);
            browser->SelectOnly("b.png");
            browser->FromMenuBar(ID_VIEW_EDIT);
        } else {
            PlugInLaunchers();
            WriteProfileInt(QStringLiteral("App Settings"), QStringLiteral("Donate Dialog"), 0);
            ASSERT_TRUE(theApp.InitInstance({QStringLiteral("/ed"), pictures[1]}));
        }

        auto* frame = qobject_cast<CEditFrameWnd*>(theApp.m_pViewerFrame.data());
        ASSERT_NE(frame, nullptr);
        QStringList listed;
        for (int i = 0; i < frame->GetCount(); ++i)
            listed << frame->PathAt(i);
        EXPECT_EQ(listed, pictures);
        EXPECT_EQ(frame->GetCurrentIndex(), 1);
        EXPECT_EQ(frame->View()->GetPath(), pictures[1]);
        EXPECT_EQ(theApp.MainWindow(), frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(CWorkspace::Instance().RegistryBase(), QStringLiteral("Editor_chs"));
        if (fromBrowser) {
            EXPECT_TRUE(browser->f.frame->isHidden());
            EXPECT_EQ(frame->m_pPrevMainWnd, browser->f.frame.get());
        } else {
            EXPECT_EQ(frame->m_pPrevMainWnd, frame);
        }

        theApp.DestroyViewerFrame();
        theApp.SetMainWindow(nullptr);
        g_launchers = {};
    }
}

}   // namespace
