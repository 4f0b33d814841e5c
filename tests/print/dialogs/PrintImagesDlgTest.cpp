// The print dialog: its preview of the page layouts, the settings it hands to the print run,
// page ranges, sheet navigation, the insert-field menus and the paper of the chosen printer.
#include "print/dialogs/PrintImagesDlg.h"
#include "res/FrameResources.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives CPrintImagesDlg as a modal dialog on test pictures, choosing the PDF printer so that
// nothing reaches a real device.
class PrintImagesDlgTest : public ::testing::Test {
protected:
    // Frame resources are loaded once for the whole suite, before any dialog is built.
    static void SetUpTestSuite() { InitFrameResources(); }

    // Black pictures of 600 by 400 pixels.
    QStringList MakePictures(int count)
    {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            // Pictures are named pic1.png upward in the temporary folder; all are 600 by 400 and
            // black.
            paths << QString::fromStdString((m_dir / ("pic" + std::to_string(i) + ".png")).string());
            EXPECT_TRUE(image.save(paths.back()));
        }
        return paths;
    }

    // Opens the dialog on the pictures with the PDF printer chosen, runs `check` inside it and
    // then presses the button with this id.
    int Run(int pictures, const std::function<void()>& check, int button = CPrintImagesDlg::IDCANCEL)
    {
        // A new dialog for each run, so no setting from an earlier case carries over.
        m_dlg = std::make_unique<CPrintImagesDlg>();
        m_dlg->m_paths = MakePictures(pictures);
        // A large window gives a large preview, so the pixel checks have room to be accurate.
        m_dlg->resize(1400, 1250);
        // A zero-delay timer runs once DoModal's event loop has started, so the check works on the
        // live, shown dialog and then closes it by clicking a button.
        QTimer::singleShot(0, m_dlg.get(), [&] {
            auto* printers = m_dlg->Item<QComboBox>(1045);
            // The last printer entry is used, and its output file is set to a PDF in the temporary
            // folder.
            printers->setCurrentIndex(printers->count() - 1);
            m_dlg->m_printers.back().outputFile = QString::fromStdString((m_dir / "out.pdf").string());
            check();
            m_dlg->Item<QPushButton>(button)->click();
        });
        // Returns the id of the button clicked in the timer, once the dialog closes.
        const int result = m_dlg->DoModal();
        // The dialog's loaded pictures are freed before the next run makes new files.
        m_dlg->FreePrintCache();
        return result;
    }

    void ChooseIndexSheets(int rows, int columns)
    {
        // Switches to index sheets, then sets the row and column sliders.
        m_dlg->Item<QRadioButton>(1059)->click();
        m_dlg->Item<QSlider>(1061)->setValue(rows);
        m_dlg->Item<QSlider>(1060)->setValue(columns);
    }

    // Types into a page edit as a user does.
    void TypePage(int id, const QString& text)
    {
        auto* edit = m_dlg->Item<QLineEdit>(id);
        // setText alone does not emit textEdited, and the dialog reacts only to that signal, so
        // the test emits it as typing would.
        edit->setText(text);
        emit edit->textEdited(text);
    }

    lxtest::TempDir m_dir;
    std::unique_ptr<CPrintImagesDlg> m_dlg;
};

// Where a rectangle of the page (screen pixels) lands in the dialog's picture.
struct PreviewMap {
    // Page pixels per preview pixel.
    float scale;
    int x;
    int y;

    PreviewMap(const QRect& frame, SIZE paper)
    {
        // The larger ratio makes the whole page fit the frame. For example, a 793 by 1122 page in
        // a 600 by 900 frame gives max(1.32, 1.25) = 1.32, so it is drawn 600 wide and about 848
        // high.
        scale = std::max(static_cast<float>(paper.cx) / frame.width(), static_cast<float>(paper.cy) / frame.height());
        // The page is centred in the frame, so the offsets split the spare room equally; above, y
        // gains (900 - 848) / 2 = 26.
        x = frame.left() + (frame.width() - static_cast<int>(paper.cx / scale)) / 2;
        y = frame.top() + (frame.height() - static_cast<int>(paper.cy / scale)) / 2;
    }
    int X(int v) const { return x + static_cast<int>(v / scale); }
    int Y(int v) const { return y + static_cast<int>(v / scale); }
};

bool Dark(const QImage& image, int x, int y)
{
    // Dark means a gray below 80, which the black pictures meet and the white paper does not.
    return qGray(image.pixel(x, y)) < 80;
}

bool White(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 240;
}

// The first pixel that is not dark, going from (x, y) by (dx, dy).
int EdgeFrom(const QImage& image, int x, int y, int dx, int dy)
{
    // Stops one pixel short of the image border, so a run across the whole image still ends on a
    // valid pixel.
    while (x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1 && Dark(image, x, y)) {
        x += dx;
        y += dy;
    }
    // Returns the coordinate along the axis moved. It is the first non-dark pixel, so a left or
    // top edge is this value plus one.
    return dx != 0 ? x : y;
}

TEST_F(PrintImagesDlgTest, PreviewDrawsEachPageLayout)
{
    // Expected picture rectangles in page pixels: A4 at 96 dpi is 793 by 1122, with a 48-pixel
    // margin.
    struct Box {
        int left, top, right, bottom;  // page pixels at 96 dpi on A4: printable 48..745 by 48..1074
    };
    struct Case {
        const char* name;
        int pictures;
        bool sheets;
        bool stretch;
        int position;
        std::vector<Box> pictureBoxes;
        int raisedBy;  // how far up a picture may sit: index cells keep a caption band free
    };
    // Traces. Centred, 600 by 400 in the 697 by 1026 printable area starts at 48 + 97/2 = 96 and
    // 48 + 626/2 = 361. Stretched, it is 697 wide and 697 * 400 / 600 = 464 high, reaching 512. In
    // the index sheet, cells are (697 - 9) / 2 = 344 wide and (1026 - 9) / 2 = 508 high, the
    // picture shrinks to 344 by 229, and it sits (508 - 229) / 2 = 139 down, at 187.
    const Case cases[] = {
        {"centre", 1, false, false, 4, {{96, 361, 696, 761}}, 0},
        {"bottom right", 1, false, false, 8, {{145, 674, 745, 1074}}, 0},
        {"stretched to the width at the top", 1, false, true, 0, {{48, 48, 745, 512}}, 0},
        // 2 by 2 cells of 344 by 508 with 9-pixel gaps; each picture shrinks to 344 by 229.
        {"index sheet", 4, true, false, 0,
         {{48, 187, 392, 416}, {401, 187, 745, 416}, {48, 704, 392, 933}, {401, 704, 745, 933}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.pictures, [&] {
            if (c.sheets)
                ChooseIndexSheets(2, 2);
            if (c.stretch)
                m_dlg->Item<QCheckBox>(1106)->click();
            m_dlg->Item<QComboBox>(1057)->setCurrentIndex(c.position);
            EXPECT_EQ(m_dlg->m_sizePaper.cx, 793);
            EXPECT_EQ(m_dlg->m_sizePaper.cy, 1122);
            const QImage shot = m_dlg->grab().toImage();
            const PreviewMap map(m_dlg->PreviewFrame(), m_dlg->m_sizePaper);
            // Keeps the page drawn large enough that a 2-pixel tolerance on preview edges means
            // something.
            ASSERT_LT(map.scale, 1.5f);
            // Page point (20, 20) lies inside the 48-pixel margin, so it must show bare paper.
            EXPECT_TRUE(White(shot, map.X(20), map.Y(20))) << "paper";
            for (const Box& b : c.pictureBoxes) {
                const int cx = map.X((b.left + b.right) / 2);
                const int cy = map.Y((b.top + b.bottom) / 2);
                ASSERT_TRUE(Dark(shot, cx, cy));
                // Left and right edges are checked by position; the vertical check uses the height
                // and a window, since a cell's caption band may raise the picture by up to
                // raisedBy.
                EXPECT_NEAR(EdgeFrom(shot, cx, cy, -1, 0) + 1, map.X(b.left), 2);
                EXPECT_NEAR(EdgeFrom(shot, cx, cy, 1, 0), map.X(b.right), 2);
                const int top = EdgeFrom(shot, cx, cy, 0, -1) + 1;
                const int bottom = EdgeFrom(shot, cx, cy, 0, 1);
                EXPECT_NEAR(bottom - top, map.Y(b.bottom) - map.Y(b.top), 2);
                EXPECT_LE(top, map.Y(b.top) + 2);
                EXPECT_GE(top, map.Y(b.top) - 2 - c.raisedBy);
            }
            EXPECT_TRUE(m_dlg->Item<QPushButton>(1)->isEnabled());
        });
    }
}

// Opened without any choice, the dialog is on the system's default printer or else the first
// one (on a machine without printers the PDF printer), with its status, paper and the preview
// of the first picture.
TEST_F(PrintImagesDlgTest, OpensOnAPrinterWithThePreviewShown)
{
    // Built by hand rather than through Run, which would pick the last printer instead of the one
    // the dialog opens on.
    m_dlg = std::make_unique<CPrintImagesDlg>();
    m_dlg->m_paths = MakePictures(2);
    m_dlg->resize(1400, 1250);
    QTimer::singleShot(0, m_dlg.get(), [&] {
        auto* printers = m_dlg->Item<QComboBox>(1045);
        const QString system = QPrinterInfo::defaultPrinterName();
        // With no default printer the dialog must sit on the list's first entry.
        EXPECT_EQ(printers->currentText(), system.isEmpty() ? printers->itemText(0) : system);
        EXPECT_FALSE(m_dlg->Item<QLineEdit>(1047)->text().isEmpty()) << "status";
        EXPECT_FALSE(m_dlg->Item<QLineEdit>(1049)->text().isEmpty()) << "paper";
        EXPECT_GT(m_dlg->m_sizePaper.cx, 0);
        const QImage shot = m_dlg->grab().toImage();
        const PreviewMap map(m_dlg->PreviewFrame(), m_dlg->m_sizePaper);
        EXPECT_TRUE(White(shot, map.X(20), map.Y(20))) << "paper";
        // The 600 by 400 picture at the top left of the printable area, 48 pixels in.
        EXPECT_TRUE(Dark(shot, map.X(348), map.Y(248))) << "picture";
        // Page 1 of 2 in the dialog's own wording, as there are two pictures, one per page.
        EXPECT_EQ(m_dlg->Item<QLineEdit>(1075)->text(), QStringLiteral("第1页, 共2页"));
        m_dlg->Item<QPushButton>(CPrintImagesDlg::IDCANCEL)->click();
    });
    m_dlg->DoModal();
    m_dlg->FreePrintCache();
}

TEST_F(PrintImagesDlgTest, PreviewOfCellsWithoutRoomDisablesPrinting)
{
    // Four pictures on a 20 by 20 grid, then the header block is turned on and given a page-number
    // field.
    Run(4, [&] {
        ChooseIndexSheets(20, 20);
        m_dlg->Item<QRadioButton>(1064)->click();
        m_dlg->Item<QCheckBox>(1066)->click();
        m_dlg->Item<QAction>(32893)->trigger();
        // A header taller than the page must turn Print off; grab() paints the preview, and that
        // is where the button's state is updated.
        m_dlg->m_header.font.lfHeight = -1500;  // a header taller than the page
        m_dlg->grab();
        EXPECT_FALSE(m_dlg->Item<QPushButton>(1)->isEnabled());
        // A normal header height turns Print back on, with the same 20 by 20 grid still chosen.
        m_dlg->m_header.font.lfHeight = -9;
        m_dlg->grab();
        EXPECT_TRUE(m_dlg->Item<QPushButton>(1)->isEnabled());
    });
}

TEST_F(PrintImagesDlgTest, PrintHandsOverTheSettings)
{
    // Ten pictures on 2 by 2 sheets make three sheets, and only sheet 2 is printed. The caption
    // gets two fields and alignment 2, the footer gets the page count, and the header stays off.
    const int result = Run(
        10,
        [&] {
            ChooseIndexSheets(2, 2);
            m_dlg->Item<QRadioButton>(1051)->click();
            // The last page is typed before the first, so the first is never above the last while
            // typing.
            TypePage(1053, QStringLiteral("2"));
            TypePage(1052, QStringLiteral("2"));
            m_dlg->Item<QSpinBox>(1056)->setValue(3);
            m_dlg->Item<QCheckBox>(1066)->click();
            m_dlg->Item<QAction>(32896)->trigger();
            m_dlg->Item<QAction>(32900)->trigger();
            m_dlg->Item<QComboBox>(1113)->setCurrentIndex(2);
            // setCurrentIndex does not emit activated, and the dialog acts on activated, so it is
            // emitted by hand.
            emit m_dlg->Item<QComboBox>(1113)->activated(2);
            m_dlg->Item<QRadioButton>(1065)->click();
            m_dlg->Item<QCheckBox>(1066)->click();
            m_dlg->Item<QAction>(32894)->trigger();
        },
        CPrintImagesDlg::IDOK);
    ASSERT_EQ(result, CPrintImagesDlg::IDOK);
    // RunSettings is read after the dialog closes and must reflect everything chosen inside it.
    const PrintRunSettings s = m_dlg->RunSettings();
    EXPECT_EQ(s.paths.size(), 10);
    EXPECT_EQ(s.fromPage, 2);
    EXPECT_EQ(s.toPage, 2);
    EXPECT_EQ(s.copies, 3);
    EXPECT_FALSE(s.onePerPage);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.columns, 2);
    EXPECT_TRUE(s.caption.use);
    EXPECT_EQ(s.caption.text, QStringLiteral("<FileName><ImageWidth>"));
    EXPECT_EQ(s.caption.alignment, 2);
    EXPECT_TRUE(s.footer.use);
    EXPECT_EQ(s.footer.text, QStringLiteral("<PageCount>"));
    EXPECT_FALSE(s.header.use);
    EXPECT_EQ(m_dlg->m_nPageCount, 3);
    // The PDF printer picked in Run stays the chosen printer.
    EXPECT_EQ(m_dlg->m_nPrinter, m_dlg->Item<QComboBox>(1045)->count() - 1);
}

TEST_F(PrintImagesDlgTest, AllPagesAndTypedRangesStayInsideTheRun)
{
    struct Case {
        const char* name;
        bool sheets;
        bool allPages;
        const char* from;
        const char* to;
        // Unsigned, like the dialog's own page fields they are compared with.
        unsigned wantFrom, wantTo;
    };
    // Ten pictures: ten pages one per page, two sheets of 3 by 3.
    const Case cases[] = {
        {"all pictures", false, true, "", "", 1, 10},
        {"all sheets", true, true, "", "", 1, 2},
        {"last page lowered", false, false, "3", "40", 3, 10},
        {"first page lowered to the last", false, false, "9", "4", 4, 4},
        {"sheet range lowered", true, false, "5", "7", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(
            10,
            [&] {
                if (c.sheets)
                    ChooseIndexSheets(3, 3);
                if (!c.allPages) {
                    m_dlg->Item<QRadioButton>(1051)->click();
                    TypePage(1053, QString::fromLatin1(c.to));
                    TypePage(1052, QString::fromLatin1(c.from));
                }
            },
            CPrintImagesDlg::IDOK);
        // These are the dialog's stored range after OK, not the text typed.
        EXPECT_EQ(m_dlg->m_nFromPage, c.wantFrom);
        EXPECT_EQ(m_dlg->m_nToPage, c.wantTo);
    }
}

TEST_F(PrintImagesDlgTest, NavigationFollowsTheSheetCount)
{
    Run(10, [&] {
        // Ten pictures on 3 by 3 sheets give two sheets.
        ChooseIndexSheets(3, 3);
        EXPECT_EQ(m_dlg->m_nPageCount, 2);
        // From sheet 1, button 1074 moves to sheet 2; after that 1073 is disabled and 1072
        // enabled.
        m_dlg->Item<QPushButton>(1074)->click();
        EXPECT_EQ(m_dlg->m_nCurrentSheet, 2);
        EXPECT_EQ(m_dlg->Item<QLineEdit>(1075)->text(), QStringLiteral("第2页, 共2页"));
        EXPECT_FALSE(m_dlg->Item<QPushButton>(1073)->isEnabled());
        EXPECT_TRUE(m_dlg->Item<QPushButton>(1072)->isEnabled());
        // One 2 by 5 sheet holds all ten pictures, so the current sheet falls back to 1 and every
        // navigation button is disabled.
        ChooseIndexSheets(2, 5);
        EXPECT_EQ(m_dlg->m_nPageCount, 1);
        EXPECT_EQ(m_dlg->m_nCurrentSheet, 1);
        EXPECT_EQ(m_dlg->Item<QLabel>(1105)->text(), QStringLiteral("2 行"));
        EXPECT_EQ(m_dlg->Item<QLabel>(1104)->text(), QStringLiteral("5 列"));
        for (int id : {1071, 1072, 1073, 1074})
            EXPECT_FALSE(m_dlg->Item<QPushButton>(id)->isEnabled()) << id;
        // Back to one picture per page; two clicks of 1073 move from the first picture to index 2,
        // shown as page 3 of 10.
        m_dlg->Item<QRadioButton>(1058)->click();
        m_dlg->Item<QPushButton>(1073)->click();
        m_dlg->Item<QPushButton>(1073)->click();
        EXPECT_EQ(m_dlg->m_nCurrentPicture, 2);
        EXPECT_EQ(m_dlg->Item<QLineEdit>(1075)->text(), QStringLiteral("第3页, 共10页"));
    });
}

TEST_F(PrintImagesDlgTest, InsertMenusOfferTheirBlocksFieldsAtTheEnd)
{
    Run(1, [&] {
        // Menu entries of the insert button, with separators skipped.
        auto fields = [&] {
            QStringList texts;
            for (QAction* action : m_dlg->Item<QPushButton>(1068)->menu()->actions())
                if (!action->isSeparator())
                    texts << action->text();
            return texts;
        };
        // The caption block, chosen at first, offers seven fields, starting with the file name.
        EXPECT_EQ(fields().size(), 7);
        EXPECT_EQ(fields().front(), QStringLiteral("文件名"));
        m_dlg->Item<QRadioButton>(1064)->click();
        // The header offers only the two page fields.
        EXPECT_EQ(fields(), (QStringList{QStringLiteral("&Page Number"), QStringLiteral("Page &Count")}));
        m_dlg->Item<QCheckBox>(1066)->click();
        auto* text = m_dlg->Item<QPlainTextEdit>(1067);
        text->setPlainText(QStringLiteral("Page "));
        QTextCursor caret = text->textCursor();
        // The caret is put at the start on purpose: the field must still go after "Page ", at the
        // end of the text.
        caret.setPosition(0);
        text->setTextCursor(caret);
        m_dlg->Item<QAction>(32893)->trigger();
        EXPECT_EQ(m_dlg->m_header.text, QStringLiteral("Page <PageNumber>"));
        EXPECT_TRUE(m_dlg->m_header.use);
        // Inserting into the header leaves the caption's text untouched.
        EXPECT_TRUE(m_dlg->m_caption.text.isEmpty());
        m_dlg->Item<QRadioButton>(1063)->click();
        // Choosing the caption again shows its own, empty, text in the shared edit.
        EXPECT_TRUE(text->toPlainText().isEmpty());
        EXPECT_FALSE(m_dlg->Item<QPushButton>(1069)->isEnabled());
    });
}

// A field chosen from the insert menu leaves the caret behind it: what the user types next
// follows the field, in the caption as in the page texts; the insertion is undone as one step,
// leaving what was typed before it.
TEST_F(PrintImagesDlgTest, TypingAfterAnInsertedFieldGoesBehindIt)
{
    const struct {
        const char* name;
        int blockRadio;
        const char* menuText;
        // Pointer to the dialog's block, so its stored text can be checked next to the edit's
        // text.
        PrintTextBlock CPrintImagesDlg::*block;
        const char* expected;
    } cases[] = {
        {"caption", 1063, "文件名", &CPrintImagesDlg::m_caption, "Photo <FileName> taken"},
        {"footer", 1065, "&Page Number", &CPrintImagesDlg::m_footer, "Photo <PageNumber> taken"},
    };
    for (const auto& c : cases) {
        Run(1, [&] {
            m_dlg->Item<QRadioButton>(c.blockRadio)->click();
            auto* use = m_dlg->Item<QCheckBox>(1066);
            // The use box may already be ticked for a block, and clicking it again would turn the
            // block off.
            if (!use->isChecked())
                use->click();
            auto* text = m_dlg->Item<QPlainTextEdit>(1067);
            text->setFocus();
            QTest::keyClicks(text, QStringLiteral("Photo "));
            QAction* field = nullptr;
            for (QAction* action : m_dlg->Item<QPushButton>(1068)->menu()->actions())
                if (action->text() == QString::fromUtf8(c.menuText))
                    field = action;
            ASSERT_TRUE(field) << c.name;
            field->trigger();
            // Ctrl+Z must take the whole field away in one step, in the edit and in the dialog's
            // block alike.
            QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(text->toPlainText().toStdString(), "Photo ") << c.name << ": undone";
            EXPECT_EQ((m_dlg.get()->*c.block).text.toStdString(), "Photo ") << c.name << ": undone";
            field->trigger();
            // Typed text lands after the field, so the caret was left behind it.
            QTest::keyClicks(text, QStringLiteral(" taken"));
            EXPECT_EQ(text->toPlainText().toStdString(), c.expected) << c.name;
            EXPECT_EQ((m_dlg.get()->*c.block).text.toStdString(), c.expected) << c.name;
        });
    }
}

TEST_F(PrintImagesDlgTest, PrinterPaperAndOrientationGiveThePaperSize)
{
    struct Case {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        const char* name;
        LONG cx, cy;
    };
    // On the PDF printer at 96 dpi, A4 is 793 by 1122 and Letter is 8.5 by 11 inches, or 816 by
    // 1056. Landscape swaps the sides. A paper the printer does not offer gives 0 by 0 and an
    // empty name.
    const Case cases[] = {
        {QPageSize::A4, QPageLayout::Portrait, "A4", 793, 1122},
        {QPageSize::A4, QPageLayout::Landscape, "A4", 1122, 793},
        {QPageSize::Letter, QPageLayout::Portrait, "Letter / ANSI A", 816, 1056},
        {QPageSize::A0, QPageLayout::Portrait, "", 0, 0},  // not offered by the printer
    };
    Run(1, [&] {
        // The PDF printer is the last entry, as Run chooses it.
        const int pdf = static_cast<int>(m_dlg->m_printers.size()) - 1;
        for (const Case& c : cases) {
            m_dlg->m_printers[pdf].paper = QPageSize(c.paper);
            m_dlg->m_printers[pdf].orientation = c.orientation;
            // Called directly, so each changed paper and orientation is read again without using
            // the combo box.
            m_dlg->OnPrinterChanged(pdf);
            EXPECT_EQ(m_dlg->m_sizePaper.cx, c.cx) << c.name;
            EXPECT_EQ(m_dlg->m_sizePaper.cy, c.cy) << c.name;
            EXPECT_EQ(m_dlg->Item<QLineEdit>(1049)->text(), QString::fromLatin1(c.name));
            EXPECT_EQ(m_dlg->Item<QLineEdit>(1047)->text(), QStringLiteral("Ready"));
        }
    });
}

TEST_F(PrintImagesDlgTest, PropertiesTurnThePaperAndKeepTheCopies)
{
    Run(1, [&] {
        m_dlg->Item<QSpinBox>(1056)->setValue(4);
        // Scheduled before the click, so it runs inside the page-setup dialog's own modal loop. It
        // picks landscape there and accepts.
        QTimer::singleShot(0, m_dlg.get(), [] {
            auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(setup);
            ASSERT_EQ(setup->objectName(), QStringLiteral("pdf-page-setup"));
            setup->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
            setup->accept();
        });
        m_dlg->Item<QPushButton>(1046)->click();
        // The chosen orientation is kept in the printer entry, and the paper size swaps to 1122 by
        // 793.
        EXPECT_EQ(m_dlg->m_printers.back().orientation, QPageLayout::Landscape);
        EXPECT_EQ(m_dlg->m_sizePaper.cx, 1122);
        EXPECT_EQ(m_dlg->m_sizePaper.cy, 793);
        // The copies set before opening the setup dialog survive it.
        EXPECT_EQ(m_dlg->m_nCopies, 4u);
    });
}

} // namespace
