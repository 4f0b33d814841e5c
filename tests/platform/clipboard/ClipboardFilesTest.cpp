/*
 * Checks that file lists written by PutFilesOnClipboard, in both its path-list and
 * NUL-separated-block forms, are read back by GetFilesFromClipboard with the same paths and drop
 * effect, and that ReadFileList also takes lists written by other programs. Each write is checked
 * in three forms on the clipboard: a private drop-effect block, a GNOME copied-files entry whose
 * first line is the verb, and a URL list.
 */
#include "platform/clipboard/ClipboardFiles.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// Paths that need care: blanks, quotes, percent signs, non-ASCII names.
const QStringList kPaths{QStringLiteral("/tmp/pictures/a b.jpg"), QStringLiteral("/tmp/照片/100% \"x\".png"),
                         QStringLiteral("/tmp/#hash?.bmp")};

TEST(ClipboardFilesTest, ListAndDropEffectRoundTrip)
{
    // Any nonzero BOOL counts as copy: the third case passes 7 and expects the same results as
    // TRUE.
    const struct {
        BOOL copy;
        DWORD effect;
        const char* gnomeVerb;
    } cases[] = {{TRUE, DROPEFFECT_COPY, "copy\n"}, {FALSE, DROPEFFECT_MOVE, "cut\n"}, {7, DROPEFFECT_COPY, "copy\n"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(PutFilesOnClipboard(kPaths, c.copy));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // The private block: exactly four bytes, little-endian.
        const QByteArray effect = data->data(DropEffectMimeType());
        // Only the lowest byte is set, so this expected block holds the effect only while the
        // effect value fits in one byte; the other three stay zero.
        QByteArray expected(4, '\0');
        expected[0] = static_cast<char>(c.effect);
        EXPECT_EQ(effect, expected);
        EXPECT_TRUE(data->data("x-special/gnome-copied-files").startsWith(c.gnomeVerb));
        EXPECT_EQ(data->urls().size(), kPaths.size());

        ClipboardFileList list;
        ASSERT_TRUE(GetFilesFromClipboard(list));
        EXPECT_EQ(list.paths, kPaths);
        EXPECT_EQ(list.dropEffect, c.effect);
    }
}

TEST(ClipboardFilesTest, NulSeparatedBlock)
{
    // The length is given because the literal holds NULs: "/tmp/one.jpg" is 12 bytes plus NUL
    // (13), "/tmp/二.png" is 5 + 3 UTF-8 bytes for 二 + 4 = 12 plus NUL (13), and the closing NUL
    // makes 27.
    const QByteArray block = QByteArray("/tmp/one.jpg\0/tmp/二.png\0\0", 27);
    ASSERT_TRUE(PutFilesOnClipboard(block.constData(), block.size(), FALSE));
    ClipboardFileList list;
    ASSERT_TRUE(GetFilesFromClipboard(list));
    EXPECT_EQ(list.paths, (QStringList{"/tmp/one.jpg", QStringLiteral("/tmp/二.png")}));
    // FALSE as the copy flag reads back as a move.
    EXPECT_EQ(list.dropEffect, DROPEFFECT_MOVE);

    // A block cut short before its final NUL reads nothing past its byte count.
    ASSERT_TRUE(PutFilesOnClipboard(block.constData(), 8, TRUE));
    ASSERT_TRUE(GetFilesFromClipboard(list));
    // The first 8 bytes are "/tmp/one", so reading stops at the byte count and that cut-off name
    // is the only path.
    EXPECT_EQ(list.paths, QStringList{"/tmp/one"});
}

// Lists from other programs: a file manager's cut, a plain URL list, no local files at all.
TEST(ClipboardFilesTest, ForeignLists)
{
    QMimeData cut;
    cut.setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
    // The "cut" verb in the GNOME entry alone makes this a move.
    cut.setData("x-special/gnome-copied-files", "cut\nfile:///tmp/a.jpg");
    ClipboardFileList list;
    ASSERT_TRUE(ReadFileList(&cut, list));
    EXPECT_EQ(list.dropEffect, DROPEFFECT_MOVE);

    QMimeData plain;
    plain.setUrls({QUrl::fromLocalFile("/tmp/a.jpg"), QUrl("https://example.org/b.jpg")});
    ASSERT_TRUE(ReadFileList(&plain, list));
    EXPECT_EQ(list.paths, QStringList{"/tmp/a.jpg"});
    // The https URL is not a local file and is dropped; with neither a drop-effect block nor a
    // GNOME entry, the effect is DROPEFFECT_NONE.
    EXPECT_EQ(list.dropEffect, DROPEFFECT_NONE);

    QMimeData text;
    text.setText("/tmp/a.jpg");
    // Plain text is not a file list, and null data fails too; both calls report failure.
    EXPECT_FALSE(ReadFileList(&text, list));
    EXPECT_FALSE(ReadFileList(nullptr, list));
}

} // namespace
