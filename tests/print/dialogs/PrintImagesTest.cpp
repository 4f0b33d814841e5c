// Printing a list of file records end to end: the dialog, the worker and the progress window,
// on the PDF printer, finished or cancelled.
#include "print/dialogs/PrintImages.h"

#include "platform/framework/DataExchange.h"
#include "print/PdfTools.h"
#include "print/dialogs/PrintImagesDlg.h"
#include "records/FileItem.h"
#include "res/FrameResources.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using lxtest::PdfPages;
using lxtest::RunTool;

// Returns the first visible top-level widget of type Window, or null when there is none. The tests
// use it to reach the dialogs that PrintImages opens while it is still running.
template <class Window>
Window* OpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

class PrintImagesTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test, so the resources the dialogs load are ready.
    static void SetUpTestSuite() { InitFrameResources(); }

    // Records of black 600 by 400 pictures named pic1.png .. picN.png.
    std::vector<std::unique_ptr<CFileItem>> MakeRecords(int count)
    {
        // Every record owns its CFileItem and gets the same black picture under its own name. A
        // failed save fails the test but does not stop it.
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        std::vector<std::unique_ptr<CFileItem>> records;
        for (int i = 1; i <= count; ++i) {
            auto record = std::make_unique<CFileItem>();
            record->m_strPath = Folder() + QStringLiteral("/pic%1.png").arg(i);
            EXPECT_TRUE(image.save(record->m_strPath));
            records.push_back(std::move(record));
        }
        return records;
    }

    // Each test gets its own fixture, and with it its own m_dir, so the pictures and PDFs of one
    // test never meet those of another.
    QString Folder() const { return QString::fromStdString(m_dir.path().string()); }

    lxtest::TempDir m_dir;
};

TEST_F(PrintImagesTest, PrintsOnThePdfPrinterOrLeavesNothingWhenCancelled)
{
    struct Case {
        const char* name;
        int pictures;
        int copies;
        bool landscape;
        bool cancel;
        int pages;
        const char* pageSize;
    };
    const Case cases[] = {
        {"portrait", 3, 1, false, false, 3, "595 x 842"},
        {"landscape with copies", 2, 2, true, false, 4, "842 x 595"},
        // Far more pages than can be printed before Cancel is pressed.
        {"cancelled", 20, 30, false, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = Folder() + QStringLiteral("/%1.pdf").arg(QString::fromUtf8(c.name));
        auto records = MakeRecords(c.pictures);
        std::vector<CFileItem*> items;
        for (const auto& record : records)
            items.push_back(record.get());
        bool progressShown = false;
        QTimer watcher;
        // Posted with no delay, this runs only after PrintImages below has opened its dialog and
        // is spinning the event loop. Everything a user would do happens here.
        QTimer::singleShot(0, [&] {
            auto* dlg = OpenWindow<CPrintImagesDlg>();
            ASSERT_TRUE(dlg);
            // The list may change while the dialog is open; the run prints what it was given.
            records.clear();
            auto* printers = dlg->Item<QComboBox>(1045);
            // The PDF printer is the last entry of the printer list, and m_printers is indexed the
            // same way as the combo box.
            const int pdfPrinter = printers->count() - 1;
            printers->setCurrentIndex(pdfPrinter);
            CPrinterInfo& printer = dlg->m_printers[pdfPrinter];
            printer.outputFile = pdf;
            printer.orientation = c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
            // Called after outputFile and orientation are set, so that the dialog takes up the
            // edited entry.
            dlg->OnPrinterChanged(pdfPrinter);
            dlg->Item<QSpinBox>(1056)->setValue(c.copies);
            dlg->Item<QRadioButton>(1064)->click();
            dlg->Item<QCheckBox>(1066)->click();
            // As the check below shows, <PageCount> becomes the number of pictures, not the number
            // of printed pages.
            dlg->Item<QPlainTextEdit>(1067)->setPlainText(QStringLiteral("<PageNumber>/<PageCount>"));
            if (c.cancel) {
                // Polls every 5 ms for the progress window and presses its Cancel as soon as it
                // shows. With 20 pictures and 30 copies the run has 600 pages.
                QObject::connect(&watcher, &QTimer::timeout, [&] {
                    if (auto* progress = OpenWindow<CPrintProgressDlg>()) {
                        progressShown = true;
                        progress->findChild<QPushButton*>(DlgItemName(CPrintProgressDlg::IDCANCEL))->click();
                    }
                });
                watcher.start(5);
            }
            // Starts the run. PrintImages returns only once the run has finished or been
            // cancelled.
            dlg->Item<QPushButton>(CPrintImagesDlg::IDOK)->click();
        });
        PrintImages(items, nullptr);
        watcher.stop();

        // After either ending, the run flag is cleared, the done flag is set, no progress window
        // is left and no .part file stays next to the output.
        EXPECT_FALSE(g_bPrintRun);
        EXPECT_TRUE(g_bPrintDone);
        EXPECT_FALSE(OpenWindow<CPrintProgressDlg>());
        EXPECT_EQ(PrintProgressWindow(), nullptr);
        EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
        if (c.cancel) {
            EXPECT_TRUE(progressShown);
            EXPECT_FALSE(QFile::exists(pdf));
            continue;
        }
        ASSERT_TRUE(QFile::exists(pdf));
        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QStringLiteral("Image morphal printing")));
        EXPECT_EQ(PdfPages(pdf), c.pages);
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.pageSize))) << info.toStdString();
        // pdftotext ends each page with a form feed, so the split gives one string per page.
        const QStringList pages =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
        for (int i = 0; i < c.pages; ++i) {
            // Copies of one picture print next to each other. With 2 pictures and 2 copies, pages
            // 1 and 2 carry 1/2 and pages 3 and 4 carry 2/2.
            const QString header = QStringLiteral("%1/%2").arg(i / c.copies + 1).arg(c.pictures);
            EXPECT_TRUE(pages.value(i).contains(header)) << "page " << i + 1 << ": " << pages.value(i).toStdString();
        }
    }
}

// Every picture of the run went away after the dialog opened: the document is abandoned,
// nothing is written and the user is told.
TEST_F(PrintImagesTest, RunWithNoLoadablePictureSaysSoAndLeavesNoFile)
{
    auto records = MakeRecords(2);
    std::vector<CFileItem*> items{records[0].get(), records[1].get()};
    const QString pdf = Folder() + QStringLiteral("/none.pdf");
    QString told;
    QTimer watcher;
    // Polls every 5 ms once OK is pressed, keeps the message box's text and closes the box with Ok
    // so that the run can end.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = OpenWindow<QMessageBox>()) {
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTimer::singleShot(0, [&] {
        auto* dlg = OpenWindow<CPrintImagesDlg>();
        ASSERT_TRUE(dlg);
        // The files are removed after the dialog has opened, so the dialog still lists them but
        // the run can load none.
        for (const auto& record : records)
            QFile::remove(record->m_strPath);
        auto* printers = dlg->Item<QComboBox>(1045);
        const int pdfPrinter = printers->count() - 1;
        printers->setCurrentIndex(pdfPrinter);
        dlg->m_printers[pdfPrinter].outputFile = pdf;
        dlg->OnPrinterChanged(pdfPrinter);
        watcher.start(5);
        dlg->Item<QPushButton>(CPrintImagesDlg::IDOK)->click();
    });
    PrintImages(items, nullptr);
    watcher.stop();
    // The whole text the box showed, compared exactly.
    EXPECT_EQ(told, QStringLiteral("没有打印任何内容：所选的图片都无法打开。"));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
    // The run counts as done even though its document was abandoned.
    EXPECT_TRUE(g_bPrintDone);
}

TEST_F(PrintImagesTest, CancelledDialogPrintsNothing)
{
    auto records = MakeRecords(1);
    // The null entry is skipped: the dialog's path list holds only the one real record.
    std::vector<CFileItem*> items{records.front().get(), nullptr};
    const QString path = records.front()->m_strPath;
    QTimer::singleShot(0, [&] {
        auto* dlg = OpenWindow<CPrintImagesDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->m_paths, QStringList{path});
        dlg->Item<QPushButton>(CPrintImagesDlg::IDCANCEL)->click();
    });
    PrintImages(items, nullptr);
    // Cancel in the dialog makes PrintImages return with no run started and no progress window.
    EXPECT_FALSE(g_bPrintRun);
    EXPECT_FALSE(OpenWindow<CPrintProgressDlg>());
}

} // namespace
