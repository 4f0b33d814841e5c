/*
 * Checks how file names map to formats for opening and saving, how the extension is taken from a
 * whole path, and how the open and save dialog filters are laid out. It also checks that each save
 * pattern leads to a writable format, and that the Qt form of the filters keeps every description
 * and pattern. It checks the order in which decoders are tried when detection must pick the
 * format. The name cases run as one parameterised test, and the filter tests parse
 * g_szImageFilters with ParseImageFilter.
 */
#include "imaging/ImageFormats.h"
#include "imaging/ProgramDecoders.h"
#include "platform/kit/codecs/ImageCodec.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// loadFormat is what GetImageFormatFromFileName gives and saveFormat is what
// GetSaveFormatFromFileName gives, with -1 meaning no format. canSave is what CanSaveImageFormat
// gives.
struct NameCase {
    const char* name;
    int loadFormat;
    int saveFormat;
    bool canSave;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

// Matching ignores case, as with JPG, TIFF, EMF and RAS. Only the text after the last point
// counts, so "x.jpg.txt" gives nothing, ".png" gives PNG, and "x.jpgx" matches no extension. ICO,
// CUR, PSD and PCD open but cannot be saved. RAS, PNM and PGX have a save format yet no open
// format, and CanSaveImageFormat is still false for them.
const NameCase kNameCases[] = {
    {"/home/u/Photo.JPG", 3, 3, true},
    {"a.TIFF", 6, 6, true},
    {"x.tif", 6, 6, true},
    {"x.jpeg", 3, 3, true},
    {"x.bmp", 1, 1, true},
    {"x.gif", 2, 2, true},
    {"x.png", 4, 4, true},
    {"x.tga", 7, 7, true},
    {"x.pcx", 8, 8, true},
    {"x.wbmp", 9, 9, true},
    {"x.wmf", 10, 10, true},
    {"x.EMF", 10, 10, true},
    {"x.ico", 5, 5, false},
    {"x.cur", 5, 5, false},
    {"x.psd", 16, 16, false},
    {"x.pcd", 17, 17, false},
    {"x.jp2", -1, -1, false},
    {"x.j2k", -1, -1, false},
    {"x.jbg", -1, -1, false},
    {"x.RAS", -1, 15, false},
    {"x.pnm", -1, 14, false},
    {"x.pgx", -1, 13, false},
    {"noextension", -1, -1, false},
    {"archive.tar.gz", -1, -1, false},
    {"/photos/my.folder/file", -1, -1, false},
    {"trailingdot.", -1, -1, false},
    {"x.jpg.txt", -1, -1, false},
    {".png", 4, 4, true},
    {"x.jpgx", -1, -1, false},
};

class ImageFormatsNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ImageFormatsNameTest, MapsNameToFormat)
{
    const NameCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(GetImageFormatFromFileName(name), c.loadFormat);
    EXPECT_EQ(GetSaveFormatFromFileName(name), c.saveFormat);
    EXPECT_EQ(CanSaveImageFormat(name), c.canSave);
}

INSTANTIATE_TEST_SUITE_P(Names, ImageFormatsNameTest, testing::ValuesIn(kNameCases), lxtest::PrintedName());

// The last point is searched over the whole path, not just the final name, so "my.folder/file"
// gives "folder/file". A name ending in a point, or with no point, gives an empty extension.
TEST(ImageFormatsTest, ExtensionIsTextAfterLastPointOfWholePath)
{
    const struct {
        const char* text;
        const char* extension;
    } cases[] = {
        {"a.b.c", "c"},      {"my.folder/file", "folder/file"}, {"none", ""},
        {"end.", ""},        {"Photo.JPG", "JPG"},              {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileExtension(QString::fromUtf8(c.text)), QString::fromUtf8(c.extension)) << c.text;
}

// The open filter's 18 pairs are the "All Support" row, the 12 writable rows and 5 more: four
// read-only formats and All Files. That gives 1 + 12 + 5 = 18, and i + 1 skips the first row.
TEST(ImageFormatsTest, SaveFilterIsRowsTwoToThirteenOfOpenFilter)
{
    const auto open = ParseImageFilter(g_szImageFilters[IMAGE_FILTER_OPEN]);
    const auto save = ParseImageFilter(g_szImageFilters[IMAGE_FILTER_SAVE]);
    ASSERT_EQ(open.size(), 18);
    ASSERT_EQ(save.size(), 12);
    for (int i = 0; i < save.size(); ++i) {
        EXPECT_EQ(save[i].description, open[i + 1].description);
        EXPECT_EQ(save[i].patterns, open[i + 1].patterns);
    }
    EXPECT_EQ(open.first().description, QStringLiteral("All Support Image Files"));
    EXPECT_EQ(open.first().patterns,
              QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;"
                             "*.j2k;*.jp2;*.jbg;*.psd;*.pcd;*.ico;*.cur"));
    EXPECT_EQ(save[1].description, QStringLiteral("JPEG Files(*.jpg,*.jpeg)"));
    EXPECT_EQ(save.last().description, QStringLiteral("PGX File(*.pgx)"));
    EXPECT_EQ(open.last().description, QStringLiteral("All Files(*.*)"));
}

// Both dialogs' filters, pair by pair, as the user sees them listed.
TEST(ImageFormatsTest, FiltersListTheirPairsInOrder)
{
    const QString writable[][2] = {
        {"Windows Bitmap Files(*.bmp)", "*.bmp"},
        {"JPEG Files(*.jpg,*.jpeg)", "*.jpg;*.jpeg"},
        {"Graphics Interchange Format(*.gif)", "*.gif"},
        {"Portable NetWork Graphics(*.png)", "*.png"},
        {"Tag Image File Format(*.tif,*.tiff)", "*.tif;*.tiff"},
        {"Targa Files(*.tga)", "*.tga"},
        {"ZSoft Publisher's Paintbrush(*.pcx)", "*.pcx"},
        {"Wireless Bitmap(*.wbmp)", "*.wbmp"},
        {"Windows (Enhanced)Metafile Format(*.wmf,*.emf)", "*.wmf;*.emf"},
        {"RAS File(*.ras)", "*.ras"},
        {"PNM File(*.pnm)", "*.pnm"},
        {"PGX File(*.pgx)", "*.pgx"},
    };
    const QString readOnly[][2] = {
        {"Photoshop Image(*.psd)", "*.psd"},
        {"Kodak PhotoCD Image(*.pcd)", "*.pcd"},
        {"Icon File(*.ico)", "*.ico"},
        {"Cursor File(*.cur)", "*.cur"},
        {"All Files(*.*)", "*.*"},
    };
    // The open list is the all-formats row, then every save row, then the read-only rows. The
    // all-formats patterns also list j2k, jp2 and jbg, which have no row of their own.
    QStringList save, open{QStringLiteral("All Support Image Files|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.tga;"
                                          "*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;*.psd;*.pcd;*.ico;*.cur")};
    for (const auto& pair : writable)
        save.append(pair[0] + QLatin1Char('|') + pair[1]);
    open += save;
    for (const auto& pair : readOnly)
        open.append(pair[0] + QLatin1Char('|') + pair[1]);

    auto listed = [](const char* filter) {
        QStringList pairs;
        for (const auto& pair : ParseImageFilter(filter))
            pairs.append(pair.description + QLatin1Char('|') + pair.patterns);
        return pairs;
    };
    EXPECT_EQ(listed(g_szImageFilters[IMAGE_FILTER_OPEN]), open);
    EXPECT_EQ(listed(g_szImageFilters[IMAGE_FILTER_SAVE]), save);
}

// A file whose name says nothing is tried by every decoder in this order.
TEST(ImageFormatsTest, DetectionTriesTheFormatsInTheKitsOrder)
{
    // Registered first so that the program's own decoders are part of the order being checked.
    RegisterProgramDecoders();
    std::vector<DWORD> order;
    for (const ImageCodec* codec : DetectionOrder())
        order.push_back(codec->Type());
    const std::vector<DWORD> expected = {
        CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_ICO, CXIMAGE_FORMAT_GIF,  CXIMAGE_FORMAT_PNG,
        CXIMAGE_FORMAT_TIF, CXIMAGE_FORMAT_TGA, CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_WBMP, CXIMAGE_FORMAT_WMF,
        CXIMAGE_FORMAT_JP2, CXIMAGE_FORMAT_JPC, CXIMAGE_FORMAT_PGX, CXIMAGE_FORMAT_PNM,  CXIMAGE_FORMAT_RAS,
        CXIMAGE_FORMAT_PSD, CXIMAGE_FORMAT_PCD,
    };
    EXPECT_EQ(order, expected);
}

// Every extension the save filter offers must lead to a format that can be written.
TEST(ImageFormatsTest, EverySaveFilterPatternHasASaveFormat)
{
    for (const auto& pair : ParseImageFilter(g_szImageFilters[IMAGE_FILTER_SAVE])) {
        for (const QString& pattern : pair.patterns.split(QLatin1Char(';'))) {
            // A pattern such as "*.jpg" loses its star and becomes "name.jpg", so each extension
            // is checked as a real file name.
            const int format = GetSaveFormatFromFileName(QStringLiteral("name") + pattern.mid(1));
            EXPECT_GE(format, CXIMAGE_FORMAT_BMP) << pattern.toStdString();
            EXPECT_LE(format, CXIMAGE_FORMAT_RAS) << pattern.toStdString();
            EXPECT_NE(format, CXIMAGE_FORMAT_ICO) << pattern.toStdString();
        }
    }
}

// Qt must read back exactly the patterns of each row, whatever parentheses the text holds.
TEST(ImageFormatsTest, QtFiltersKeepTextAndPatterns)
{
    for (int which : {IMAGE_FILTER_OPEN, IMAGE_FILTER_SAVE}) {
        const auto pairs = ParseImageFilter(g_szImageFilters[which]);
        const QStringList qt = ToQtFileDialogFilters(g_szImageFilters[which]);
        ASSERT_EQ(qt.size(), pairs.size());
        // The expression QFileDialog uses to split a name filter into text and patterns.
        const QRegularExpression split(QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
        for (int i = 0; i < qt.size(); ++i) {
            const auto match = split.match(qt[i]);
            ASSERT_TRUE(match.hasMatch()) << qt[i].toStdString();
            // The first capture ends with the space placed before the pattern group, so only its
            // start is compared with the description.
            EXPECT_TRUE(match.captured(1).startsWith(pairs[i].description));
            QString expected = pairs[i].patterns;
            // Qt separates the patterns with spaces, and the all-files pattern "*.*" is expected
            // as a plain "*".
            expected.replace(QLatin1Char(';'), QLatin1Char(' '));
            if (expected == QLatin1String("*.*"))
                expected = QStringLiteral("*");
            EXPECT_EQ(match.captured(2), expected);
        }
    }
    // The description keeps its own parentheses, and the patterns follow in a final group. The
    // regular expression's greedy first group leaves only that last group to the second capture.
    EXPECT_EQ(ToQtFileDialogFilters(g_szImageFilters[IMAGE_FILTER_SAVE]).at(1),
              QStringLiteral("JPEG Files(*.jpg,*.jpeg) (*.jpg *.jpeg)"));
}

} // namespace
