#include "browser/FileListCommands.h"

#include "FileListTestSupport.h"
#include "appcore/Launchers.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/fileops/dialogs/FileOperationDlg.h"
#include "records/FileItem.h"
#include "res/StringTable.h"
#include "support/ScratchMount.h"
#include "support/Sanitizers.h"
#include "support/OwnTime.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using lxtest::Q;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A folder "pics" with a.png, b.png and a folder "sub", listed in a browser window, and a
// folder "dst" that already holds a b.png of its own. The questions are answered by the case.
struct Scene {
    Scene()
    {
        fs::create_directories(pics / "sub");
        fs::create_directories(dst);
        EXPECT_TRUE(lxtest::WritePicture(pics / "a.png", 8, 8, RGBQUAD{1, 2, 3, 0}));
        EXPECT_TRUE(lxtest::WritePicture(pics / "b.png", 8, 8, RGBQUAD{4, 5, 6, 0}));
        lxtest::WriteFile(dst / "b.png", "older b");
        saved = UserFileOpQuestions();
        FileOpQuestions& q = UserFileOpQuestions();
        q.chooseFolder = [this](QWidget*, const QString& title) {
            EXPECT_EQ(title, "Copy the image to the folder:");
            return Q(dst);
        };
        q.askOverwrite = [this](QWidget*, const QString&) {
            ++overwriteAsked;
            return overwrite;
        };
        q.confirmDelete = [this](QWidget*, int, bool trash) {
            deleteAskedForTrash = trash;
            return confirm;
        };
        q.shiftHeld = [this] { return shift; };
        EXPECT_TRUE(f.Show(Q(pics)));
    }
    ~Scene() { UserFileOpQuestions() = saved; }

    // Selects the items of these names, nothing else.
    void Select(const QStringList& names)
    {
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, names.contains(f.list->GetRecord(i)->m_strName) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    bool Run(UINT id) { return ExecuteCommand(f.frame.get(), id); }
    QStringList Selected() const
    {
        QStringList names;
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetItemState(i, LVIS_SELECTED))
                names << f.list->GetRecord(i)->m_strName;
        names.sort();
        return names;
    }

    lxtest::TempDir tmp;
    fs::path pics = tmp / "pics", dst = tmp / "dst";
    lxtest::BrowserFixture f;
    FileOpQuestions saved;
    OverwriteAnswer overwrite = OverwriteAnswer::Skip;
    bool confirm = true, shift = false, deleteAskedForTrash = false;
    int overwriteAsked = 0;
};

std::string Bytes(const fs::path& p)
{
    return lxtest::ReadFile(p);
}

fs::path TrashFiles()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash" / "files";
}

// Copy, move and delete on the selection: what ends up where, and that a refused or failed
// step keeps the source.
TEST(FileListCommandsTest, FileOperationsOnTheSelection)
{
    struct Case {
        const char* name;
        QStringList select;
        UINT command;
        OverwriteAnswer overwrite;
        bool confirm, shift;
        QStringList leftInPics;      // files and folders of "pics" afterwards
        QStringList inDst;           // files and folders of "dst" afterwards
        bool dstBIsOlder;            // dst/b.png kept its own bytes
        QStringList inTrash;
    } cases[] = {
        {"copy keeps the sources", {"a.png", "b.png"}, ID_FILE_COPY_TO, OverwriteAnswer::Skip, true, false,
         {"a.png", "b.png", "sub"}, {"a.png", "b.png"}, true, {}},
        {"copy replaces when told", {"b.png"}, ID_FILE_COPY_TO, OverwriteAnswer::Replace, true, false,
         {"a.png", "b.png", "sub"}, {"b.png"}, false, {}},
        {"move takes a folder along", {"a.png", "sub"}, ID_FILE_MOVE_TO, OverwriteAnswer::Skip, true, false,
         {"b.png"}, {"a.png", "b.png", "sub"}, true, {}},
        {"move not replacing keeps the source", {"b.png"}, ID_FILE_MOVE_TO, OverwriteAnswer::Skip, true, false,
         {"a.png", "b.png", "sub"}, {"b.png"}, true, {}},
        {"move stopped keeps the source asked about", {"b.png", "a.png"}, ID_FILE_MOVE_TO, OverwriteAnswer::Cancel, true, false,
         {"b.png", "sub"}, {"a.png", "b.png"}, true, {}},
        {"delete to the trash", {"a.png", "sub"}, ID_FILE_DELETE, OverwriteAnswer::Skip, true, false,
         {"b.png"}, {"b.png"}, true, {"a.png", "sub"}},
        {"delete with Shift is for good", {"a.png"}, ID_FILE_DELETE, OverwriteAnswer::Skip, true, true,
         {"b.png", "sub"}, {"b.png"}, true, {}},
        {"delete not confirmed", {"a.png"}, ID_FILE_DELETE, OverwriteAnswer::Skip, false, false,
         {"a.png", "b.png", "sub"}, {"b.png"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.overwrite = c.overwrite;
        s.confirm = c.confirm;
        s.shift = c.shift;
        s.Select(c.select);
        // A stopped operation ends with a summary of what was done.
        QStringList summaries;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&summaries] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                summaries << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(10);
        ASSERT_TRUE(s.Run(c.command));
        EXPECT_EQ(summaries.size(), c.overwrite == OverwriteAnswer::Cancel ? 1 : 0) << summaries.join('|').toStdString();
        const auto names = [](const fs::path& folder) {
            QStringList out;
            for (const auto& e : fs::directory_iterator(folder))
                out << QString::fromStdString(e.path().filename().string());
            out.sort();
            return out;
        };
        EXPECT_EQ(names(s.pics), c.leftInPics);
        EXPECT_EQ(names(s.dst), c.inDst);
        EXPECT_EQ(Bytes(s.dst / "b.png") == "older b", c.dstBIsOlder);
        if (c.command == ID_FILE_DELETE) {
            EXPECT_EQ(s.deleteAskedForTrash, !c.shift);
        }
        QStringList trashed = fs::exists(TrashFiles()) ? names(TrashFiles()) : QStringList{};
        EXPECT_EQ(trashed, c.inTrash);
        fs::remove_all(TrashFiles().parent_path());
    }
}

// A selected link moved or copied into the folder that holds its picture, answering 替换 if
// asked: the picture stays whole, the link stays where it was, and a message says source and
// target are the same file. On one file system and across two.
TEST(FileListCommandsTest, LinkOntoItsOwnPictureIsTheSameFile)
{
    const struct {
        const char* name;
        UINT command;
        bool acrossFileSystems;
    } cases[] = {
        {"copy", ID_FILE_COPY_TO, false},
        {"move", ID_FILE_MOVE_TO, false},
        {"copy across file systems", ID_FILE_COPY_TO, true},
        {"move across file systems", ID_FILE_MOVE_TO, true},
    };
    lxtest::ScratchMount other{"size=16m"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.acrossFileSystems && !other.Mounted()) {
            ADD_FAILURE() << other.Why();
            continue;
        }
        lxtest::TempDir tmp;
        const fs::path pics = tmp / "pics", photos = (c.acrossFileSystems ? other.path() : tmp.path()) / "photos";
        fs::create_directories(pics);
        fs::create_directories(photos);
        ASSERT_TRUE(lxtest::WritePicture(photos / "x.png", 8, 8, RGBQUAD{7, 8, 9, 0}));
        const std::string picture = Bytes(photos / "x.png");
        fs::create_symlink(photos / "x.png", pics / "x.png");
        lxtest::BrowserFixture f;
        ASSERT_TRUE(f.Show(Q(pics)));
        const FileOpQuestions saved = UserFileOpQuestions();
        UserFileOpQuestions().chooseFolder = [&](QWidget*, const QString&) { return Q(photos); };
        UserFileOpQuestions().askOverwrite = [](QWidget*, const QString&) { return OverwriteAnswer::Replace; };
        f.list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        QString message;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(10);
        ASSERT_TRUE(ExecuteCommand(f.frame.get(), c.command));
        UserFileOpQuestions() = saved;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(photos / "x.png")));
        EXPECT_EQ(Bytes(photos / "x.png"), picture);
        EXPECT_EQ(fs::read_symlink(pics / "x.png"), photos / "x.png");
        EXPECT_TRUE(message.contains(LoadStringRes(61910))) << message.toStdString();
    }
}

// Delete pressed in the list asks the program's question and moves the selection to the Trash;
// with Shift it asks the other question and deletes for good; No keeps everything. The key
// counts as it was pressed: Shift let go before the question is asked still deletes for good.
TEST(FileListCommandsTest, DeleteKeyInTheListDeletesTheSelection)
{
    const struct {
        const char* title;
        Qt::KeyboardModifiers modifiers;
        bool shiftUpAtTheQuestion;   // the keyboard's Shift is up by the time the question comes
        QMessageBox::StandardButton answer;
        const char* question;
        QStringList leftInPics, inTrash;
    } cases[] = {
        {"Delete", Qt::NoModifier, false, QMessageBox::Yes, "确实要把这 1 项移到回收站吗?", {"b.png", "sub"}, {"a.png"}},
        {"Shift+Delete", Qt::ShiftModifier, false, QMessageBox::Yes, "确实要永久删除这 1 项吗?\n删除后无法恢复。",
         {"b.png", "sub"}, {}},
        {"quick Shift+Delete, Shift up before the question", Qt::ShiftModifier, true, QMessageBox::Yes,
         "确实要永久删除这 1 项吗?\n删除后无法恢复。", {"b.png", "sub"}, {}},
        {"Delete answered No", Qt::NoModifier, false, QMessageBox::No, "确实要把这 1 项移到回收站吗?",
         {"a.png", "b.png", "sub"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Scene s;
        // The program's own question and the keyboard's own Shift, or a keyboard whose Shift
        // is already up again.
        UserFileOpQuestions().confirmDelete = s.saved.confirmDelete;
        UserFileOpQuestions().shiftHeld = c.shiftUpAtTheQuestion ? [] { return false; } : s.saved.shiftHeld;
        s.Select({"a.png"});
        s.f.list->setFocus();
        QStringList questions;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                box->button(c.answer)->click();
            }
        });
        answer.start(10);
        QTest::keyClick(s.f.list, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(questions, QStringList{QString::fromUtf8(c.question)});
        QStringList left;
        for (const auto& e : fs::directory_iterator(s.pics))
            left << QString::fromStdString(e.path().filename().string());
        left.sort();
        EXPECT_EQ(left, c.leftInPics);
        QStringList trashed;
        if (fs::exists(TrashFiles()))
            for (const auto& e : fs::directory_iterator(TrashFiles()))
                trashed << QString::fromStdString(e.path().filename().string());
        EXPECT_EQ(trashed, c.inTrash);
        fs::remove_all(TrashFiles().parent_path());
    }
}

// A rename keeps the list's text until the folder monitor reports it; a name that would lead
// out of the folder or onto another file is refused with a message and changes nothing.
TEST(FileListCommandsTest, RenameInPlace)
{
    struct Case {
        const char* name;
        const char* text;
        bool accept;
        QStringList after;   // files of "pics" afterwards
        int boxes;
    } cases[] = {
        {"new name", "c.png", true, {"b.png", "c.png", "sub"}, 0},
        {"same name", "a.png", true, {"a.png", "b.png", "sub"}, 0},
        {"escape", "c.png", false, {"a.png", "b.png", "sub"}, 0},
        {"path out of the folder", "../a.png", true, {"a.png", "b.png", "sub"}, 1},
        {"onto another file", "b.png", true, {"a.png", "b.png", "sub"}, 1},
        {"markup in the name", "../<a href=\"x\">b</a>.png", true, {"a.png", "b.png", "sub"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.Select({"a.png"});
        ASSERT_TRUE(s.Run(ID_FILE_RENAME));
        QLineEdit* editor = s.f.list->GetEditControl();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "a.png");
        int boxes = 0;
        QString shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                // A file name is shown as it is, never as markup.
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                shown = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(10);
        editor->setText(QString::fromUtf8(c.text));
        QKeyEvent key(QEvent::KeyPress, c.accept ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &key);
        EXPECT_EQ(boxes, c.boxes);
        if (c.boxes > 0) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.text))) << shown.toStdString();
        }
        QStringList files;
        for (const auto& e : fs::directory_iterator(s.pics))
            files << QString::fromStdString(e.path().filename().string());
        files.sort();
        EXPECT_EQ(files, c.after);
        EXPECT_FALSE(fs::exists(s.tmp / "a.png"));
        // The list follows the file system, not the edit.
        EXPECT_TRUE(lxtest::ProcessEventsUntil([&] {
            QStringList names = s.f.Names();
            names.sort();
            return names == c.after;
        }, 20s)) << s.f.Names().join(' ').toStdString();
    }
}

// Cut marks exactly the records cut; a copy clears every mark. The clipboard holds the paths
// with the drop effect of the command.
TEST(FileListCommandsTest, ClipboardCopyAndCut)
{
    Scene s;
    struct Step {
        QStringList select;
        UINT command;
        QStringList cut;
        DWORD effect;
    } steps[] = {
        {{"a.png", "b.png"}, ID_FILE_CLIP_CUT, {"a.png", "b.png"}, DROPEFFECT_MOVE},
        {{"b.png"}, ID_FILE_CLIP_CUT, {"b.png"}, DROPEFFECT_MOVE},
        {{"a.png"}, ID_FILE_CLIP_COPY, {}, DROPEFFECT_COPY},
    };
    for (const Step& step : steps) {
        s.Select(step.select);
        ASSERT_TRUE(s.Run(step.command));
        QStringList cut;
        for (const CFileItem* record : s.f.list->GetItems())
            if (record->m_bCut)
                cut << record->m_strName;
        cut.sort();
        EXPECT_EQ(cut, step.cut);
        ClipboardFileList list;
        ASSERT_TRUE(GetFilesFromClipboard(list));
        QStringList expected;
        for (const QString& name : step.select)
            expected << Q(s.pics / name.toStdString());
        EXPECT_EQ(list.paths, expected);
        EXPECT_EQ(list.dropEffect, step.effect);
    }
}

// Selection commands, and which commands a selection (or a missing launcher) turns off.
TEST(FileListCommandsTest, SelectionAndStates)
{
    Scene s;
    s.Select({"a.png"});
    ASSERT_TRUE(s.Run(ID_SELECT_INVERT));
    EXPECT_EQ(s.Selected(), (QStringList{"b.png", "sub"}));
    ASSERT_TRUE(s.Run(ID_SELECT_ALL));
    EXPECT_EQ(s.Selected(), (QStringList{"a.png", "b.png", "sub"}));
    ASSERT_TRUE(s.Run(ID_SELECT_NONE));
    EXPECT_EQ(s.Selected(), QStringList{});

    const Launchers saved = g_launchers;
    g_launchers = {};
    for (UINT id : {ID_FILE_COPY_TO, ID_FILE_MOVE_TO, ID_FILE_CLIP_COPY, ID_FILE_DELETE, ID_FILE_RENAME})
        EXPECT_FALSE(UpdateCmdUI(s.f.frame.get(), id).m_enabled.value()) << id;
    s.Select({"a.png"});
    for (UINT id : {ID_FILE_COPY_TO, ID_FILE_MOVE_TO, ID_FILE_CLIP_COPY, ID_FILE_DELETE, ID_FILE_RENAME, ID_FILE_CLIP_CUT})
        EXPECT_TRUE(UpdateCmdUI(s.f.frame.get(), id).m_enabled.value()) << id;
    // Work of the libraries above the browser stays off until the program plugs it in.
    for (UINT id : {UINT(ID_FILE_PRINT), UINT(ID_FILE_ROTATE_90), UINT(ID_SEND_EMAIL), UINT(ID_SLIDE_SHOW_SETTINGS),
                    UINT(ID_FILE_PROPERTIES), UINT(ID_EXTRACT_FRAMES), UINT(ID_FILE_COPY_IMAGE)})
        EXPECT_FALSE(UpdateCmdUI(s.f.frame.get(), id).m_enabled.value()) << id;
    g_launchers = saved;
}

// Flips and rotations hand the selected files (never folders) to the transform job with the
// command's code and title; with only folders selected nothing starts.
TEST(FileListCommandsTest, TransformsTakeTheSelectedFiles)
{
    static std::vector<std::tuple<int, QString, QStringList>> calls;
    const Launchers saved = g_launchers;
    g_launchers.transformFiles = [](int code, const QString& title, const QStringList& paths, QWidget*) {
        calls.emplace_back(code, title, paths);
    };
    Scene s;
    const struct {
        UINT id;
        int code;
        const char* title;
    } cases[] = {
        {ID_FILE_FLIP_HORZ, 1, "Flip Horzontally"},
        {ID_FILE_FLIP_VERT, -1, "Flip Vertically"},
        {ID_FILE_ROTATE_90, 90, "Rotate images 90 degree clockwise"},
        {ID_FILE_ROTATE_180, 180, "Rotate images 180 degree"},
        {ID_FILE_ROTATE_270, -90, "Rotate images 90 degree counter-clockwise"},
    };
    for (const auto& c : cases) {
        calls.clear();
        s.Select({"b.png", "sub", "a.png"});
        ASSERT_TRUE(s.Run(c.id));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(std::get<0>(calls[0]), c.code);
        EXPECT_EQ(std::get<1>(calls[0]), QString::fromLatin1(c.title));
        EXPECT_EQ(std::get<2>(calls[0]), (QStringList{Q(s.pics / "a.png"), Q(s.pics / "b.png")}));
        s.Select({"sub"});
        ASSERT_TRUE(s.Run(c.id));
        EXPECT_EQ(calls.size(), 1u);
    }
    g_launchers = saved;
}

// The settings command starts the show over the whole list only when the dialog ends with Play.
TEST(FileListCommandsTest, SlideShowSettingsPlayOnlyOnPlay)
{
    static bool play = false;
    static std::vector<size_t> shows;
    const Launchers saved = g_launchers;
    g_launchers.slideShowSettings = [](QWidget*) { return play; };
    g_launchers.slideShow = [](const std::vector<CFileItem*>* items) { shows.push_back(items->size()); };
    Scene s;
    for (bool choice : {false, true}) {
        play = choice;
        shows.clear();
        s.Select({"a.png"});
        ASSERT_TRUE(s.Run(ID_SLIDE_SHOW_SETTINGS));
        EXPECT_EQ(shows, choice ? std::vector<size_t>{3} : std::vector<size_t>{}) << choice;
    }
    g_launchers = saved;
}

// Copying or moving many pictures, or the folder that holds them, to another file system runs
// on a worker: the window keeps repainting (the interface thread never stalls for the
// transfer), the list follows a move as it happens, the progress dialog appears after about
// half a second with its bar moving, and its 取消 stops the work within a second, leaving every
// picture whole in one place or the other and a summary that counts the pictures that went
// and the ones that stayed.
TEST(FileListCommandsTest, LongTransferRunsOnAWorkerAndStops)
{
    constexpr int kPictures = 40;
    for (const bool wholeFolder : {false, true})
    for (const UINT command : {ID_FILE_COPY_TO, ID_FILE_MOVE_TO}) {
        const bool move = command == ID_FILE_MOVE_TO;
        SCOPED_TRACE(std::string(move ? "move" : "copy") + (wholeFolder ? " the folder" : " the pictures"));
        // Two file systems in memory, so that how busy the machine's disk is does not matter.
        lxtest::ScratchMount here, other;
        if (!other.Mounted())
            GTEST_SKIP() << other.Why();
        const fs::path pics = here / "pics", arrivals = wholeFolder ? other / "pics" : other.path();
        fs::create_directories(pics);
        // Pictures of 2 MB each: a small PNG with padding after its end.
        const std::string padding(2 << 20, '\0');
        std::map<std::string, std::string> originals;
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "p" + std::to_string(100 + i) + ".png";
            ASSERT_TRUE(lxtest::WritePicture(pics / name, 8, 8, RGBQUAD{BYTE(i), 2, 3, 0}));
            std::ofstream(pics / name, std::ios::app | std::ios::binary) << padding;
            originals[name] = lxtest::ReadFile(pics / name);
        }
        SetCopyBlockPauseForTesting(20);
        lxtest::BrowserFixture f;
        f.frame->show();
        ASSERT_TRUE(f.Show(Q(wholeFolder ? here.path() : pics)));
        const FileOpQuestions saved = UserFileOpQuestions();
        UserFileOpQuestions().chooseFolder = [&](QWidget*, const QString&) { return Q(other.path()); };
        for (int i = 0; i < f.list->GetItemCount(); ++i)
            f.list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);

        int paints = 0;
        struct PaintCounter : QObject {
            int& count;
            explicit PaintCounter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        f.list->viewport()->installEventFilter(&counter);

        QElapsedTimer clock;
        lxtest::ThreadOwnClock sinceTick;
        qint64 longestStall = 0, shownAt = -1, cancelledAt = -1;
        int fewestListed = kPictures;
        std::vector<int> barValues;
        QString summary;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, qint64(sinceTick.Restart()));
            f.list->viewport()->update();
            fewestListed = std::min(fewestListed, f.list->GetItemCount());
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                summary = box->text();
                box->done(QMessageBox::Ok);
                return;
            }
            auto* dialog = f.pane->findChild<CFileOperationDlg*>();
            if (!dialog || !dialog->isVisible() || cancelledAt >= 0)
                return;
            if (shownAt < 0)
                shownAt = clock.elapsed();
            if (barValues.empty() || barValues.back() != dialog->Bar()->value())
                barValues.push_back(dialog->Bar()->value());
            const bool listFollowed = !move || wholeFolder || fewestListed < kPictures - 1;
            if (barValues.size() >= 3 && listFollowed) {
                EXPECT_FALSE(dialog->CurrentLabel()->text().isEmpty());
                EXPECT_FALSE(dialog->CountLabel()->text().isEmpty());
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                cancelledAt = clock.elapsed();
            }
        });
        clock.start();
        sinceTick.Restart();
        ticker.start(10);
        ASSERT_TRUE(ExecuteCommand(f.frame.get(), command));
        const qint64 endedAt = clock.elapsed();
        lxtest::ProcessEventsUntil([&] { return !summary.isEmpty(); }, 5s);
        ticker.stop();
        SetCopyBlockPauseForTesting(0);
        UserFileOpQuestions() = saved;

        std::printf("%s: longest stall %lld ms, dialog after %lld ms, stopped %lld ms after 取消\n",
                    move ? "move" : "copy", static_cast<long long>(longestStall), static_cast<long long>(shownAt),
                    static_cast<long long>(endedAt - cancelledAt));
        // A transfer on the interface thread stalls it for the whole transfer (40 files, each
        // with three 20 ms pauses: over 2.4 s); a thread that only waits for the worker's reports
        // stalls for what the machine makes it wait (up to 178 ms seen on a machine loaded far
        // past its processors), so the bound lies between the two.
        EXPECT_LT(longestStall, lxtest::AtOnceMs(1000));
        // A blocked interface thread paints once at most; how often a busy machine lets it
        // paint during the transfer is the scheduler's to say.
        EXPECT_GE(paints, 3);
        EXPECT_GE(shownAt, CFileOperationDlg::kShowAfterMs - 100);
        ASSERT_GE(cancelledAt, 0) << "the dialog never showed a moving bar";
        EXPECT_LT(endedAt - cancelledAt, lxtest::AtOnceMs(1000));
        EXPECT_TRUE(std::is_sorted(barValues.begin(), barValues.end()));
        EXPECT_TRUE(summary.contains(LoadStringRes(61907))) << summary.toStdString();
        // Every picture is whole in one place; a copy leaves every source, a move the ones
        // not yet moved; nothing half-written is left.
        int arrived = 0;
        for (const auto& [name, bytes] : originals) {
            const bool there = fs::exists(arrivals / name), here = fs::exists(pics / name);
            arrived += there;
            EXPECT_TRUE(!there || lxtest::ReadFile(arrivals / name) == bytes) << name;
            EXPECT_TRUE(!here || lxtest::ReadFile(pics / name) == bytes) << name;
            EXPECT_TRUE(move ? there != here : here) << name;
        }
        EXPECT_GT(arrived, 0);
        EXPECT_LT(arrived, kPictures);
        EXPECT_EQ(std::distance(fs::directory_iterator(arrivals), fs::directory_iterator()), arrived);
        EXPECT_TRUE(!move || wholeFolder || fewestListed < kPictures) << fewestListed;
        const QString counted = LoadStringRes(move ? 61908 : 61906).arg(arrived).arg(kPictures - arrived);
        EXPECT_TRUE(summary.startsWith(counted)) << summary.toStdString();
    }
}

}   // namespace
