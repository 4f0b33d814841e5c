/*
 * Tests CMimeMultipartMessage and the registry of part handlers it uses. The first test writes
 * files into a temporary folder and composes a message with text and attachments. It then checks
 * the header tail with a pattern and the body byte for byte, including what an unreadable file
 * leaves behind. Other tests check how attachment names are quoted or encoded, and that creating
 * messages leaves the registry's handler count at two.
 */
#include "mail/MimeMultipartMessage.h"

#include "mail/MimePartRegistry.h"

#include "support/TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The boundary as it appears in the body, with the two leading dashes; the header's boundary
// parameter is the same text without them.
const QByteArray kBoundary = "--QK_MAIL_PaRt_BoUnDaRy_05151998";

QByteArray Bytes(int count)
{
    QByteArray bytes;
    // Fixed non-text bytes, so the expected base64 can be built from the same data the files hold.
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((i * 37 + 11) & 0xFF));
    return bytes;
}

QByteArray AttachmentHeader(const QByteArray& name)
{
    return "Content-Type: application/octet-stream; file=" + name +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=" +
           name + "\r\n\r\n";
}

TEST(MimeMultipartMessageTest, ComposesTextFirstThenEachFileInBase64Lines)
{
    lxtest::TempDir folder;
    const QByteArray b54 = Bytes(54), b100 = Bytes(100);
    lxtest::WriteFile(folder / "zero.bin", "");
    lxtest::WriteFile(folder / "f54.bin", b54.toStdString());
    lxtest::WriteFile(folder / "f100.bin", b100.toStdString());
    const auto path = [&](const char* name) { return QByteArray::fromStdString((folder / name).string()); };

    CMimeMultipartMessage message;
    message.m_strFrom = "me@here.cn";
    message.ParseRecipientList("you@there.cn", RecipientTo);
    // missing.bin does not exist. It still gets a boundary line, but no part, and composing
    // records an error while the other files are attached.
    for (const char* name : {"zero.bin", "f54.bin", "missing.bin", "f100.bin"})
        message.InsertPart(path(name), MimePartAttachment, "", 4, true);
    // Blank lines and spaces around the text are trimmed: the expected text part is just "Hello".
    message.m_strBody = "\r\n  Hello  \r\n";
    message.ComposeMessage();

    const QRegularExpression headerEnd("X-Mailer: QK Mail\r\nMessage-ID: <[0-9a-f]{32}@[^>]+>\r\nMIME-Version: 1.0\r\n"
                                       "Content-Type: multipart/mixed; boundary=QK_MAIL_PaRt_BoUnDaRy_05151998\r\n\r\n$");
    EXPECT_TRUE(headerEnd.match(QString::fromUtf8(message.m_strHeader)).hasMatch()) << message.m_strHeader.toStdString();

    // Each base64 line carries 54 source bytes, that is 72 characters. The 54-byte file makes one
    // line, and the 100-byte file splits into 54 and 46 bytes. The empty file leaves only the
    // blank lines after its header.
    const QByteArray expected =
        "This is a multi-part message in MIME format.\r\n\r\n" +
        kBoundary + "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7Bit\r\n\r\nHello\r\n" +
        kBoundary + "\r\n" + AttachmentHeader("zero.bin") + "\r\n\r\n" +
        kBoundary + "\r\n" + AttachmentHeader("f54.bin") + b54.toBase64() + "\r\n\r\n\r\n" +
        kBoundary + "\r\n" +
        kBoundary + "\r\n" + AttachmentHeader("f100.bin") + b100.left(54).toBase64() + "\r\n" +
        b100.mid(54).toBase64() + "\r\n\r\n" +
        kBoundary + "--\r\n";
    EXPECT_EQ(message.m_strBody, expected);
    // 46 bytes are 15 full groups of three plus one byte left over, so 16 groups of four make 64
    // characters, ending in two pad signs.
    EXPECT_EQ(b100.mid(54).toBase64().size(), 64);
    EXPECT_TRUE(b100.mid(54).toBase64().endsWith("=="));
    EXPECT_EQ(message.m_strComposeError, "Unable to read the file " + path("missing.bin"));
}

// Names beyond ASCII go in both forms: RFC 2231 first, then RFC 2047 for the mail programs
// that read only that one.
TEST(MimeMultipartMessageTest, NamesThatNeedItAreQuotedOrEncoded)
{
    lxtest::TempDir folder;
    struct NameCase {
        const char* name;
        QByteArray type;
        QByteArray disposition;
    };
    // A space only needs quotes. UTF-8 or a control character gets a percent-encoded RFC 2231
    // value plus a base64 RFC 2047 word on a folded second line.
    const NameCase cases[] = {
        {"my photo.jpg", "file=\"my photo.jpg\"", "filename=\"my photo.jpg\""},
        {"照片.jpg", "file*=UTF-8''%E7%85%A7%E7%89%87.jpg;\r\n name=\"=?UTF-8?B?54Wn54mHLmpwZw==?=\"",
         "filename*=UTF-8''%E7%85%A7%E7%89%87.jpg;\r\n filename=\"=?UTF-8?B?54Wn54mHLmpwZw==?=\""},
        {"line\nbreak.jpg", "file*=UTF-8''line%0Abreak.jpg;\r\n name=\"=?UTF-8?B?bGluZQpicmVhay5qcGc=?=\"",
         "filename*=UTF-8''line%0Abreak.jpg;\r\n filename=\"=?UTF-8?B?bGluZQpicmVhay5qcGc=?=\""},
    };
    for (const NameCase& c : cases) {
        lxtest::WriteFile(folder / c.name, "x");
        CMimeMultipartMessage message;
        message.InsertPart(QByteArray::fromStdString((folder / c.name).string()), MimePartAttachment, "", 4, true);
        message.ComposeMessage();
        EXPECT_TRUE(message.m_strBody.contains("Content-Type: application/octet-stream; " + c.type + "\r\n"))
            << message.m_strBody.toStdString();
        EXPECT_TRUE(message.m_strBody.contains("Content-Disposition: attachment; " + c.disposition + "\r\n"))
            << message.m_strBody.toStdString();
        EXPECT_TRUE(message.m_strComposeError.isEmpty());
    }
}

TEST(MimeMultipartMessageTest, EveryMessageSharesOneHandlerPerType)
{
    CMimeMultipartMessage first;
    // Read between the two constructions and again after both: the count stays 2, so a new message
    // adds no handler. Type 7 has none at all.
    const int count = CMimePartRegistry::Instance().Count();
    CMimeMultipartMessage second;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CMimePartRegistry::Instance().Count(), 2);
    EXPECT_NE(CMimePartRegistry::Instance().FindHandler(MimePartText), nullptr);
    EXPECT_EQ(CMimePartRegistry::Instance().FindHandler(7), nullptr);
}

} // namespace
