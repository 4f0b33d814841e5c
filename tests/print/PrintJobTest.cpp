/*
 * Prints real PDF files through PrintToPdfFile and reads them back with the poppler tools to check
 * page counts, texts, sizes and cancelling. Every run gets a PrintRunSettings, the page resolution
 * and the fixture's m_run flag, and optionally a PrintRunReport of callbacks. The fixture makes
 * black test pictures in a temporary folder and clears the shared print cache after each test so
 * that no loaded picture carries over.
 */
#include "print/PdfTools.h"
#include "print/PrintJob.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using lxtest::PdfPages;
using lxtest::RunTool;

// Owns the temporary folder for pictures and PDF files, and the run flag that each print call
// polls.
class PrintJobTest : public ::testing::Test {
protected:
    // Each test loads its own pictures, as each print run does.
    void TearDown() override { PrintCache().Clear(); }

    // Black pictures pic1.png .. picN.png of 600 by 400 pixels.
    QStringList MakePictures(int count)
    {
        // Every picture is the same black 600 by 400 image; only its file name differs.
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            // Names start at pic1, so a picture's number matches its page number in the
            // one-per-page runs.
            paths << Folder() + QStringLiteral("/pic%1.png").arg(i);
            EXPECT_TRUE(image.save(paths.back()));
        }
        return paths;
    }

    QString Folder() const { return QString::fromStdString(m_dir.path().string()); }

    lxtest::TempDir m_dir;
    // Set to false to stop a run; only the cancel test clears it.
    std::atomic<bool> m_run{true};
};

TEST_F(PrintJobTest, RunsGiveTheirPagesAndTexts)
{
    // A run description and the pages it must give; each texts entry lists space-separated words
    // that must all be found on that page.
    struct Case {
        const char* name;
        int pictures;
        bool onePerPage;
        int from, to, copies;
        int pages;
        QStringList texts;  // one entry per page that must appear on it
    };
    // Traces. In "range", pages 2 and 3 of five print, and each header shows the page's own number
    // over the count of pages in the range, 2. In "sheets", seven pictures on 2 by 2 sheets give
    // two sheets, and the second holds pic7. In "copies", three pages times two copies give six
    // pages, each page's copies next to each other.
    const Case cases[] = {
        {"range", 5, true, 2, 3, 1, 2, {"2/2 pic2.png|600x400|PNG", "3/2 pic3.png|600x400|PNG"}},
        {"sheets", 7, false, 1, 2, 1, 2, {"1/2 pic1.png|600x400|PNG", "2/2 pic7.png|600x400|PNG"}},
        {"copies", 3, true, 1, 3, 2, 6, {"1/3", "1/3", "2/3", "2/3", "3/3", "3/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintRunSettings s;
        s.paths = MakePictures(c.pictures);
        s.fromPage = c.from;
        s.toPage = c.to;
        s.copies = c.copies;
        s.onePerPage = c.onePerPage;
        s.rows = s.columns = 2;
        s.header.use = TRUE;
        s.header.text = QStringLiteral("<PageNumber>/<PageCount>");
        s.caption.use = TRUE;
        s.caption.text = QStringLiteral("<FileName>|<ImageWidth>x<ImageHeight>|<ImageType>");
        std::vector<int> progress;
        // The second callback gets progress percentages; the first and third are left empty here.
        const PrintRunReport report{{}, [&](int percent) { progress.push_back(percent); }, {}};
        const QString pdf = Folder() + QStringLiteral("/%1.pdf").arg(QString::fromUtf8(c.name));
        // The last argument before the flag is the page resolution in dots per inch.
        ASSERT_EQ(PrintToPdfFile(s, pdf, 600, m_run, report), PrintRunResult::Printed);

        EXPECT_EQ(PdfPages(pdf), c.pages);
        // The PDF's metadata, as pdfinfo prints it, must hold this text.
        EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Image morphal printing")));
        // pdftotext ends each page with a form feed, so splitting on '\f' gives one entry per
        // page, in order.
        const QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'));
        for (int i = 0; i < c.texts.size(); ++i) {
            // simplified() collapses the layout's runs of spaces, and each word is looked for on
            // its own, so columns set apart on the page still match.
            const QString page = pages.value(i).simplified();
            for (const QString& word : c.texts[i].split(QLatin1Char(' ')))
                EXPECT_TRUE(page.contains(word)) << "page " << i + 1 << " lacks " << word.toStdString()
                                                 << ": " << page.toStdString();
        }
        // With two copies, progress reports 50 after the first and ends at 100, as CopyProgress
        // gives.
        if (c.copies == 2) {
            EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
            EXPECT_EQ(progress.back(), 100);
        }
    }
}

// Chinese text printed in each block comes back from the PDF as the characters printed, so it
// can be searched and copied: among them are ideographs whose glyphs the Noto CJK faces share
// with Kangxi radicals (片 一 人 大 小 山 日 月 水 火 文 高). The blocks' own face lacks them, or,
// in the last cases, is such a CJK face.
TEST_F(PrintJobTest, ChineseTextComesBackFromThePdfAsPrinted)
{
    struct Case {
        const char* name;
        // A pointer to member, so one loop can switch on caption, header or footer in turn.
        PrintTextBlock PrintRunSettings::*block;
        const char* face;
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"Caption", &PrintRunSettings::caption, "Arial", "照片 <FileName>", "照片 一人山水.png"},
        {"Header", &PrintRunSettings::header, "Arial", "第<PageNumber>页 日月 火", "第1页 日月 火"},
        {"Footer", &PrintRunSettings::footer, "Arial", "高大 小文 片", "高大 小文 片"},
        {"CaptionInNotoSansCjk", &PrintRunSettings::caption, "Noto Sans CJK SC", "照片 <FileName>", "照片 一人山水.png"},
        {"HeaderInNotoSerifCjk", &PrintRunSettings::header, "Noto Serif CJK SC", "高大 小文 片", "高大 小文 片"},
    };
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // A Chinese file name, so <FileName> itself puts ideographs into the caption.
    const QString picture = Folder() + QStringLiteral("/一人山水.png");
    ASSERT_TRUE(image.save(picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintRunSettings s;
        s.paths = {picture};
        PrintTextBlock& block = s.*c.block;
        block.use = TRUE;
        SetFaceName(block.font, QString::fromUtf8(c.face));
        block.text = QString::fromUtf8(c.text);
        const QString pdf = Folder() + QStringLiteral("/%1.pdf").arg(QString::fromUtf8(c.name));
        ASSERT_EQ(PrintToPdfFile(s, pdf, 300, m_run), PrintRunResult::Printed);
        // Without -layout the text comes out in reading order; simplified() then joins it on
        // single spaces.
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.printed))) << text.toStdString();
    }
}

TEST_F(PrintJobTest, PictureAtItsOwnSizeKeepsItsPhysicalWidth)
{
    // Default settings: one picture per page, not stretched, at its own size.
    PrintRunSettings s;
    s.paths = MakePictures(1);
    const QString pdf = Folder() + QStringLiteral("/inch.pdf");
    ASSERT_EQ(PrintToPdfFile(s, pdf, 600, m_run), PrintRunResult::Printed);
    // Rendered at 100 dpi, a 600-pixel picture on a 600-dpi page is 100 pixels wide.
    const QString base = Folder() + QStringLiteral("/inch");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, base});
    const QImage page(base + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 100 dpi the half-inch margin is 50 pixels, and the 400-pixel picture at 600 dpi is about
    // 67 pixels tall, so 33 more reaches its middle.
    const int y = 50 + 33;  // half an inch of margin, then the middle of the picture
    int dark = 0;
    for (int x = 0; x < page.width(); ++x)
        dark += qGray(page.pixel(x, y)) < 128;
    // Counts dark pixels across that row. The picture should give 100, and the margins and paper
    // are white, so a tolerance of 2 allows for edge rounding.
    EXPECT_NEAR(dark, 100, 2);
}

TEST_F(PrintJobTest, CancelledRunLeavesNoFile)
{
    PrintRunSettings s;
    s.paths = MakePictures(3);
    s.toPage = 3;
    // The first callback takes a QString. Here it clears the run flag the first time it is called,
    // so the run stops before its end.
    const PrintRunReport report{[&](const QString&) { m_run = false; }, {}, {}};
    const QString pdf = Folder() + QStringLiteral("/cancel.pdf");
    // Three pages at 300 dpi give the run room to see the cleared flag.
    EXPECT_EQ(PrintToPdfFile(s, pdf, 300, m_run, report), PrintRunResult::Cancelled);
    EXPECT_FALSE(QFile::exists(pdf));
    // Neither the PDF nor a ".part" file beside it may be left behind.
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
}

} // namespace
