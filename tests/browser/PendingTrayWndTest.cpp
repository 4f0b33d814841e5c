/*
 * Tests the pending tray window: a basket list of picture records with Remove, Print and Process
 * buttons whose enabled state follows the basket's contents. The fixture swaps the global
 * launchers for fakes that record their arguments in g_launched, creates the tray inside a host
 * widget, and keeps its pending list. Tests fill the list, drive removal, launching and the
 * process menu, and compare the list's paths, row texts and button states with expected tables.
 * Launchers are installed before Create, and TearDown puts back a default Launchers so later
 * suites never reach the fakes.
 */
#include "browser/PendingTrayWnd.h"

#include "appcore/Launchers.h"
#include "appcore/ViewerApp.h"
#include "browser/FileListCommands.h"
#include "browser/PendingListCtrl.h"
#include "platform/framework/ListCtrlTypes.h"
#include "platform/framework/WindowStyles.h"
#include "res/FrameResources.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the plugged-in launchers were handed.
struct Launched {
    // Holds pointers, so a comparison with the list's GetItems shows whether the basket's own
    // records were handed over.
    std::vector<CFileItem*> printed;
    QStringList mailed;
    // Stays 0 unless a batch wizard ran; the mail launcher never sets it.
    UINT wizard = 0;
    QStringList processed;
    QWidget* parent = nullptr;
    // Counts every fake call, so a test can tell exactly one launch from none.
    int calls = 0;
};
// Global because the launchers are plain function pointers with no context to carry a recorder;
// SetUp resets it per test.
Launched g_launched;

void FakePrint(const std::vector<CFileItem*>& items, QWidget* parent)
{
    g_launched.printed = items;
    g_launched.parent = parent;
    ++g_launched.calls;
}

void FakeMail(const QStringList& paths, QWidget* parent)
{
    g_launched.mailed = paths;
    g_launched.parent = parent;
    ++g_launched.calls;
}

// One instantiation per command, so the recorded id shows which batchWizards entry was called.
template <UINT Command> void FakeWizard(const QStringList& paths, QWidget* parent)
{
    g_launched.wizard = Command;
    g_launched.processed = paths;
    g_launched.parent = parent;
    ++g_launched.calls;
}

class PendingTrayWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitFrameResources(); }

    void SetUp() override
    {
        g_launched = Launched{};
        g_launchers.printImages = &FakePrint;
        g_launchers.openEmailWizard = &FakeMail;
        // Only these two commands get a wizard; every other process command counts as unplugged in
        // the launch test.
        g_launchers.batchWizards = {{ID_PROCESS_CONVERT, &FakeWizard<ID_PROCESS_CONVERT>},
                                    {ID_PROCESS_AUTO_LEVELS, &FakeWizard<ID_PROCESS_AUTO_LEVELS>}};
        host.resize(600, 300);
        // After this the host owns the tray, which is why it is allocated with new and never
        // deleted here.
        ASSERT_TRUE(tray->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 300}, &host, 112));
        list = tray->PendingList();
        ASSERT_NE(list, nullptr);
    }

    void TearDown() override { g_launchers = Launchers{}; }

    void Add(const QString& path)
    {
        // An empty path feeds a null record, to check that the list refuses it.
        if (path.isEmpty()) {
            list->AddItemCopy(nullptr);
            return;
        }
        CFileItem record;
        record.m_strPath = path;
        // The name is the text after the last slash: for "/p/a.jpg" lastIndexOf gives 2 and mid(3)
        // gives "a.jpg"; a path with no slash gives -1 and mid(0), the whole path.
        record.m_strName = path.mid(path.lastIndexOf(u'/') + 1);
        record.m_bThumbReady = 1;
        list->AddItemCopy(&record);
    }

    // Runs Remove, answering a question with `answer`; true when one was asked.
    bool Remove(QMessageBox::StandardButton answer)
    {
        bool asked = false;
        // OnRemove's question runs its own modal loop and blocks, so this timer, firing every 10
        // ms inside that loop, is what finds the box and clicks the answer; it stops when it goes
        // out of scope on return.
        QTimer answerer;
        answerer.setInterval(10);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                EXPECT_EQ(box->text(), QStringLiteral("您想移除所有待处理图片吗?"));
                box->button(answer)->click();
            }
        });
        answerer.start();
        tray->OnRemove();
        return asked;
    }

    QWidget host;
    CPendingTrayWnd* tray = new CPendingTrayWnd;   // owned by host once created
    CPendingListCtrl* list = nullptr;
};

TEST_F(PendingTrayWndTest, AddingAndRemovingKeepsTheBasketAndItsButtonsInStep)
{
    const struct {
        const char* title;
        QStringList added;          // "" adds a null record
        std::vector<int> selected;  // selected before Remove
        bool remove;
        QMessageBox::StandardButton answer;
        QStringList paths;
        bool asked;
    } cases[] = {
        {"new pictures keep their order", {"/p/c.jpg", "/p/a.jpg", "/q/b.png"}, {}, false, QMessageBox::No,
         {"/p/c.jpg", "/p/a.jpg", "/q/b.png"}, false},
        {"the same path again is refused", {"/p/a.jpg", "/p/b.jpg", "/p/a.jpg"}, {}, false, QMessageBox::No,
         {"/p/a.jpg", "/p/b.jpg"}, false},
        {"a name differing in case is another file", {"/p/a.jpg", "/p/A.jpg"}, {}, false, QMessageBox::No,
         {"/p/a.jpg", "/p/A.jpg"}, false},
        {"a null record is refused", {"", "/p/a.jpg", ""}, {}, false, QMessageBox::No, {"/p/a.jpg"}, false},
        {"selected pictures go", {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}, {0, 2}, true, QMessageBox::No,
         {"/p/b.jpg", "/p/d.jpg"}, false},
        {"the last picture goes", {"/p/a.jpg"}, {0}, true, QMessageBox::No, {}, false},
        {"no selection, No keeps everything", {"/p/a.jpg", "/p/b.jpg"}, {}, true, QMessageBox::No,
         {"/p/a.jpg", "/p/b.jpg"}, true},
        {"no selection, Yes clears", {"/p/a.jpg", "/p/b.jpg"}, {}, true, QMessageBox::Yes, {}, true},
        {"an empty basket asks nothing", {}, {}, true, QMessageBox::Yes, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The fixture is shared by every row of the table, so each case starts from an empty
        // basket.
        list->RemoveAllItems();
        for (const QString& path : c.added)
            Add(path);
        for (int index : c.selected)
            list->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
        bool asked = false;
        if (c.remove)
            asked = Remove(c.answer);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(list->Paths(), c.paths);
        // Rows and the record vector must agree in count, and each row must point at the record at
        // the same index.
        ASSERT_EQ(list->GetItemCount(), int(list->GetItems().size()));
        for (int i = 0; i < list->GetItemCount(); ++i)
            EXPECT_EQ(list->GetRecord(i), list->GetItems()[std::size_t(i)]);
        // Each button is enabled exactly when the basket holds at least one picture.
        const bool any = !c.paths.isEmpty();
        EXPECT_EQ(tray->RemoveButton()->isEnabled(), any);
        EXPECT_EQ(tray->PrintButton()->isEnabled(), any);
        EXPECT_EQ(tray->ProcessButton()->isEnabled(), any);
    }
}

TEST_F(PendingTrayWndTest, ItemsAreNumberedByTheirPlaceWhenAdded)
{
    for (const char* path : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"})
        Add(QString::fromLatin1(path));
    // Removing the first of three before adding a fourth shows how labels relate to the place an
    // item took when added.
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    tray->OnRemove();
    Add(QStringLiteral("/p/d.jpg"));
    QStringList texts;
    for (int i = 0; i < list->GetItemCount(); ++i)
        texts << list->GetItemText(i, 0);
    EXPECT_EQ(texts, (QStringList{"T 01", "T 02", "T 02"}));
}

TEST_F(PendingTrayWndTest, LaunchersGetEveryPictureInBasketOrder)
{
    for (const char* path : {"/p/c.jpg", "/q/a.png", "/p/b.gif"})
        Add(QString::fromLatin1(path));
    // A selection does not narrow what is printed or processed.
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    const QStringList order{"/p/c.jpg", "/q/a.png", "/p/b.gif"};

    tray->PrintButton()->click();
    // Compares pointers, which proves the launcher got the basket's records rather than copies.
    EXPECT_EQ(g_launched.printed, list->GetItems());   // the basket's own records, not copies
    EXPECT_EQ(g_launched.parent, tray);

    const struct {
        UINT command;
        bool plugged;
        UINT wizard;
        bool mailed;
    } cases[] = {
        {ID_PROCESS_EMAIL, true, 0, true},
        {ID_PROCESS_CONVERT, true, ID_PROCESS_CONVERT, false},
        {ID_PROCESS_AUTO_LEVELS, true, ID_PROCESS_AUTO_LEVELS, false},
        {ID_PROCESS_WATERMARK, false, 0, false},
        {ID_PROCESS_ROTATE, false, 0, false},
        {ID_PROCESS_RESIZE, false, 0, false},
        {0, false, 0, false},
    };
    // Emitting aboutToShow lets the menu refresh its actions' enabled state before they are
    // checked.
    emit tray->ProcessMenu()->aboutToShow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        g_launched = Launched{};
        for (QAction* action : tray->ProcessMenu()->actions()) {
            // Actions are matched by their data id; command 0 matches none, so only its launch
            // outcome is checked.
            if (UINT(action->data().toInt()) == c.command) {
                EXPECT_EQ(action->isEnabled(), c.plugged);
            }
        }
        // An unplugged command must launch nothing, leaving calls at 0 and the recorded lists
        // empty.
        tray->OnProcess(c.command);
        EXPECT_EQ(g_launched.calls, c.plugged ? 1 : 0);
        EXPECT_EQ(g_launched.wizard, c.wizard);
        EXPECT_EQ(g_launched.processed, c.wizard ? order : QStringList());
        EXPECT_EQ(g_launched.mailed, c.mailed ? order : QStringList());
    }
    EXPECT_EQ(list->Paths(), order);   // nothing taken out by launching
}

TEST_F(PendingTrayWndTest, ProcessMenuHoldsTheWizardsInItsOrder)
{
    QList<int> ids;
    for (const QAction* action : tray->ProcessMenu()->actions())
        ids << action->data().toInt();
    // Pins the menu's command ids in their order on the menu.
    EXPECT_EQ(ids, (QList<int>{32975, 33039, 32970, 32971, 32973, 32974}));
    EXPECT_EQ(tray->ProcessMenu()->actions().front()->text(), QStringLiteral("发送给朋友..."));
    EXPECT_EQ(tray->RemoveButton()->text(), QStringLiteral("移除(&R)"));
    EXPECT_EQ(tray->PrintButton()->text(), QStringLiteral("打印(&P)"));
    EXPECT_EQ(tray->ProcessButton()->text(), QStringLiteral("批量处理(&P)"));
}

TEST_F(PendingTrayWndTest, TipsCoverFoldersWhateverTheListTooltipSetting)
{
    // The setting is global, so it is saved and restored; 0 shows that folder tips do not depend
    // on it.
    const BOOL tooltips = theApp.m_env.m_bListTooltips;
    theApp.m_env.m_bListTooltips = 0;
    CFileItem folder;
    folder.m_bFolder = 1;
    folder.m_strPath = QStringLiteral("/p/album");
    folder.m_strName = QStringLiteral("album");
    list->AddItemCopy(&folder);
    QString tip;
    EXPECT_TRUE(list->GetItemTipText(0, &tip));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("File Name     : album \n"))) << tip.toStdString();
    EXPECT_EQ(tip.count(u'\n'), 4);
    // Indices past the end and below zero return false.
    EXPECT_FALSE(list->GetItemTipText(1, &tip));
    EXPECT_FALSE(list->GetItemTipText(-1, &tip));
    theApp.m_env.m_bListTooltips = tooltips;
}

TEST_F(PendingTrayWndTest, PrintStaysDisabledWithoutItsLauncher)
{
    // Cleared after Create, so it is the later Add that must find no print launcher and leave
    // Print disabled while Remove enables.
    g_launchers.printImages = nullptr;
    Add(QStringLiteral("/p/a.jpg"));
    EXPECT_TRUE(tray->RemoveButton()->isEnabled());
    EXPECT_FALSE(tray->PrintButton()->isEnabled());
}

} // namespace
