#include "viewer/core/PictureDocument.h"

#include "imaging/LevelsTable.h"
#include "support/EventLoopWait.h"
#include "support/KitPictures.h"
#include "support/PatternPicture.h"
#include "support/TempDir.h"
#include "viewer/core/ImageCommands.h"
#include "viewer/core/ZoomRatio.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kittest::Colours;
using kittest::Grid;
using lxtest::Pattern;

// Stands in for the view: takes the workers' reports and hands them back to the document.
class ReportTarget : public QObject {
public:
    explicit ReportTarget(CPictureDocument& document) : m_document(document)
    {
        m_document.SetReportTarget(GetSafeHwnd(this));
    }
    bool event(QEvent* e) override
    {
        if (e->type() != CWndMessageEvent::Type())
            return QObject::event(e);
        const auto* m = static_cast<CWndMessageEvent*>(e);
        if (m->message == WM_OPERATION_PROGRESS && m_document.IsCurrentRun(m->wParam)
            && ProgressDone(m->wParam) == static_cast<int>(m->lParam))
            lastRunSucceeded = m_document.FinishRun();
        else if (m->message == WM_PICTURE_REDUCED && m_document.OnPictureReduced(m->wParam))
            reducedShown = {m_document.HasImage(), m_document.HasPicture(), m_document.PictureSize(),
                            m_document.GetReduced().reduction};
        else if (m->message == WM_PICTURE_DECODED)
            m_document.OnPictureDecoded(m->wParam);
        return true;
    }
    bool lastRunSucceeded = false;
    // What the document showed when its reduced picture came.
    struct {
        bool image = false;
        bool picture = false;
        CSize size;
        int reduction = 0;
    } reducedShown;

private:
    CPictureDocument& m_document;
};

// The undo history as pictures, oldest first, redo steps included, and the index into it.
struct History {
    std::vector<Grid> pictures;
    int index = 0;
    bool operator==(const History&) const = default;
};

class PictureDocumentTest : public testing::Test {
protected:
    void Load(const CxImage& img)
    {
        const auto path = dir / "picture.bmp";
        ASSERT_TRUE(img.Save(path, CXIMAGE_FORMAT_BMP)) << img.GetLastError();
        file = QString::fromStdString(path.string());
        StartLoad(file);
        ASSERT_TRUE(document.HasImage());
    }
    // Starts a load for a window of `client` at fit-window zoom and waits for its end.
    void StartLoad(const QString& path, QSize client = {})
    {
        document.StartLoad(path, -1, ZoomFitWindow, client);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !document.IsLoading(); })) << "the load never ended";
    }
    // Writes the picture shown over its file and counts it saved, as the viewer's save does.
    void SaveOverItsFile()
    {
        const std::shared_ptr<CImageEx> picture = document.PictureToSave();
        ASSERT_TRUE(picture->Save(QFile::encodeName(file).toStdString(), CXIMAGE_FORMAT_BMP))
            << picture->GetLastError();
        document.SetModified(false);
    }
    // Runs an operation to its end, as the view does on its closing report.
    void Run(int command, bool commit = true)
    {
        document.StartOperation({command, commit, false, false}, params);
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !document.IsBusy(); })) << command;
    }
    // A blur wide enough on a large picture to be stopped while it runs.
    void StartLongBlur(bool commit)
    {
        params.p[0] = 600;
        document.StartOperation({ID_IMAGE_GAUSSIAN_BLUR, commit, false, true}, params);
        ASSERT_TRUE(document.IsBusy());
    }
    Grid Shown() const { return Colours(*document.GetImage()); }
    // Walks the history and back; the document is left as it was.
    History ReadHistory()
    {
        History h;
        h.index = document.GetUndoIndex();
        while (document.CanUndo())
            document.Undo();
        h.pictures.push_back(Shown());
        while (document.CanRedo()) {
            document.Redo();
            h.pictures.push_back(Shown());
        }
        while (document.GetUndoIndex() > h.index)
            document.Undo();
        return h;
    }

    lxtest::TempDir dir;
    QString file;
    CPictureDocument document;
    ReportTarget target{document};
    EffectParamBlock params;
};

// Seventeen turns overflow the sixteen steps: the oldest goes, undoing all that is left ends
// at the picture after the first turn, and redoing all comes back to the last.
TEST_F(PictureDocumentTest, SeventeenTurnsKeepTheNewestSixteenSteps)
{
    const CImageEx img = Pattern(5, 3);
    Load(img);
    std::vector<Grid> after;
    for (int i = 0; i < 17; ++i) {
        Run(ID_IMAGE_ROTATE_RIGHT);
        after.push_back(Shown());
    }
    EXPECT_EQ(document.GetUndoIndex(), 16);
    for (int i = 15; i >= 0; --i) {
        ASSERT_TRUE(document.CanUndo()) << i;
        document.Undo();
        EXPECT_EQ(Shown(), after[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(document.CanUndo());
    // The saved picture fell off the ring: every state left counts as changed.
    EXPECT_TRUE(document.IsModified());
    while (document.CanRedo())
        document.Redo();
    EXPECT_EQ(Shown(), after.back());
    EXPECT_EQ(document.GetUndoIndex(), 16);
}

// The modified flag is "the state shown is not the state saved", through undo, redo, saves
// and previews.
TEST_F(PictureDocumentTest, StateNumbersFollowTheSavedPicture)
{
    enum Step { Mirror, Flip, Undo, Redo, Save, Backup, Preview };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool modified;
    } cases[] = {
        {"Loaded", {}, false},
        {"Op", {Mirror}, true},
        {"OpUndo", {Mirror, Undo}, false},
        {"OpSave", {Mirror, Save}, false},
        {"OpSaveUndo", {Mirror, Save, Undo}, true},
        {"OpSaveUndoRedo", {Mirror, Save, Undo, Redo}, false},
        {"OpUndoRedo", {Mirror, Undo, Redo}, true},
        {"TwoOpsTwoUndos", {Mirror, Flip, Undo, Undo}, false},
        {"PreviewOfTheSavedPicture", {Backup, Preview}, false},
        {"PreviewAfterAnOp", {Mirror, Backup, Preview}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Pattern(6, 4));
        for (Step step : c.steps) {
            switch (step) {
            case Mirror: Run(ID_IMAGE_MIRROR); break;
            case Flip: Run(ID_IMAGE_FLIP); break;
            case Undo: document.Undo(); break;
            case Redo: document.Redo(); break;
            case Save: SaveOverItsFile(); break;
            case Backup: document.SaveBackup(); break;
            case Preview: Run(ID_IMAGE_ROTATE_LEFT, false); break;
            }
        }
        EXPECT_EQ(document.IsModified(), c.modified);
    }
}

// An operation the kit refuses leaves the picture it started from and the undo steps as
// they were; a refused preview shows the backup again. The kit says why.
TEST_F(PictureDocumentTest, AFailedOperationPutsBackWhatWasShown)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "Commit" : "Preview");
        Load(Pattern(40, 30));
        Run(ID_IMAGE_MIRROR);
        Run(ID_IMAGE_FLIP);
        document.Undo();
        document.SaveBackup();
        const Grid backup = Shown();
        const History before = ReadHistory();
        if (!commit)
            Run(ID_IMAGE_ROTATE_RIGHT, false);   // a preview the failed one replaces
        params.p[0] = 0;   // a resample to no width
        params.p[1] = 30;
        params.p[2] = 1;
        Run(ID_IMAGE_RESIZE, commit);
        EXPECT_FALSE(target.lastRunSucceeded);
        EXPECT_EQ(document.LastOperationError(), "Resample: width and height must be greater than zero");
        EXPECT_EQ(Shown(), backup);
        EXPECT_EQ(ReadHistory(), before);
        EXPECT_TRUE(document.IsModified());
    }
}

// A run stopped while it goes leaves no trace: the picture shown, all sixteen steps and the
// redo steps stay as they were, and its late reports change nothing.
TEST_F(PictureDocumentTest, StoppingARunLeavesTheHistoryAsItWas)
{
    struct Case {
        const char* name;
        int turns, undos;
        bool commit;
    } cases[] = {
        {"CommitWithAllSixteenStepsInUse", 17, 0, true},
        {"CommitWithRedoSteps", 3, 2, true},
        {"PreviewWithRedoSteps", 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Pattern(1200, 900));
        for (int i = 0; i < c.turns; ++i)
            Run(ID_IMAGE_ROTATE_RIGHT);
        for (int i = 0; i < c.undos; ++i)
            document.Undo();
        document.SaveBackup();
        const History before = ReadHistory();
        const Grid shown = Shown();
        StartLongBlur(c.commit);
        EXPECT_TRUE(document.StopOperation());
        EXPECT_FALSE(document.IsBusy());
        lxtest::ProcessEventsFor(std::chrono::milliseconds(100));
        EXPECT_EQ(Shown(), shown);
        EXPECT_EQ(ReadHistory(), before);
        EXPECT_FALSE(document.StopOperation());
    }
}

// The operations work inside the selection only; the picture shown stays as it was.
TEST_F(PictureDocumentTest, SelectionLimitsTheOperation)
{
    Load(Pattern(8, 6));
    const Grid before = Shown();
    // Columns 2..5 and rows 1..3, top-down, as the select tool gives it.
    document.SetSelection({{2, 1}, {6, 1}, {6, 4}, {2, 4}, {2, 1}});
    params.p[0] = 50;   // brighter, same contrast
    params.p[1] = 0;
    Run(ID_IMAGE_LIGHT);
    const Grid after = Shown();
    for (std::size_t y = 0; y < 6; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(after[y][x] != before[y][x], inside) << x << "," << y;
        }
    }
    document.Undo();
    EXPECT_EQ(Shown(), before);
}

// A reduced picture stands in until the full one is decoded; nothing counts as changed and
// no undo step exists when it arrives.
TEST_F(PictureDocumentTest, FullPictureReplacesTheReducedOne)
{
    const auto path = dir / "large.jpg";
    const CImageEx big = Pattern(640, 480);
    ASSERT_TRUE(big.Save(path, CXIMAGE_FORMAT_JPG)) << big.GetLastError();
    StartLoad(QString::fromStdString(path.string()), QSize(100, 80));
    EXPECT_FALSE(target.reducedShown.image);
    EXPECT_TRUE(target.reducedShown.picture);
    EXPECT_EQ(target.reducedShown.size, CSize(640, 480));
    EXPECT_EQ(target.reducedShown.reduction, 4);
    EXPECT_FALSE(document.GetReduced().image);
    ASSERT_TRUE(document.HasImage());
    EXPECT_EQ(document.GetImage()->GetWidth(), 640u);
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.CanUndo());
}

// Loading drops the picture and its undo steps at once; a file that does not load then leaves
// no picture, and says why with the file's name.
TEST_F(PictureDocumentTest, LoadFailureSaysWhy)
{
    Load(Pattern(6, 4));
    Run(ID_IMAGE_MIRROR);
    const auto broken = dir / "broken.bmp";
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("BM not a picture", f);
        std::fclose(f);
    }
    const QString path = QString::fromStdString(broken.string());
    document.StartLoad(path, -1, ZoomFitWindow, {});
    EXPECT_FALSE(document.HasPicture());
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.GetPath(), path);
    ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !document.IsLoading(); })) << "the load never ended";
    EXPECT_FALSE(document.HasImage());
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(document.GetLoadFailure().endsWith(QStringLiteral("broken.bmp")));
    EXPECT_NE(document.GetLoadFailure(), QStringLiteral("broken.bmp"));
}


// An operation started while the file loads waits for its picture and runs on it once it is
// in; it goes, with the levels table it owned, when the file gives no picture or another load
// replaces it.
TEST_F(PictureDocumentTest, OperationStartedWhileLoadingWaitsForThePicture)
{
    const auto good = dir / "good.bmp";
    ASSERT_TRUE(Pattern(6, 4).Save(good, CXIMAGE_FORMAT_BMP));
    const auto broken = dir / "broken.bmp";
    lxtest::WriteFile(broken, "BM not a picture");
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool loadAgain;   // another load starts while the operation waits
        bool runs;
    } cases[] = {
        {"the picture comes", good, false, true},
        {"the file gives none", broken, false, false},
        {"another load replaces it", good, true, false},
    };
    for (const Case& c : cases) {
        document.StartLoad(QString::fromStdString(c.file.string()), -1, ZoomFitWindow, {});
        params.table = new LevelsTable(NeutralLevelsTable());
        params.p[1] = 0;
        params.p[2] = 1;
        document.StartOperation({ID_IMAGE_AUTO_LEVELS, true, false, false}, params);
        EXPECT_EQ(params.table, nullptr) << c.name;
        EXPECT_TRUE(document.IsWaitingForPicture()) << c.name;
        EXPECT_TRUE(document.IsBusy()) << c.name;
        if (c.loadAgain) {
            document.StartLoad(QString::fromStdString(good.string()), -1, ZoomFitWindow, {});
            EXPECT_FALSE(document.IsBusy()) << c.name;
        }
        ASSERT_TRUE(lxtest::ProcessEventsUntil([this] { return !document.IsLoading() && !document.IsBusy(); }))
            << c.name << ": the load or the operation never ended";
        EXPECT_FALSE(document.IsWaitingForPicture()) << c.name;
        EXPECT_EQ(document.CanUndo(), c.runs) << c.name;
        EXPECT_EQ(document.IsModified(), c.runs) << c.name;
        EXPECT_EQ(target.lastRunSucceeded, c.runs) << c.name;
        target.lastRunSucceeded = false;
    }
}

}   // namespace
