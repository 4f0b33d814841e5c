#include "mail/MimeMultipartMessage.h"

#include "mail/MimePartRegistry.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kBoundary = "--QK_MAIL_PaRt_BoUnDaRy_05151998";

QByteArray Bytes(int count)
{
    QByteArray bytes;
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
    for (const char* name : {"zero.bin", "f54.bin", "missing.bin", "f100.bin"})
        message.InsertPart(path(name), MimePartAttachment, "", 4, true);
    message.m_strBody = "\r\n  Hello  \r\n";
    message.ComposeMessage();

    EXPECT_TRUE(message.m_strHeader.endsWith(
        "X-Mailer: QK Mail\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=QK_MAIL_PaRt_BoUnDaRy_05151998\r\n\r\n"))
        << message.m_strHeader.toStdString();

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
    EXPECT_EQ(b100.mid(54).toBase64().size(), 64);
    EXPECT_TRUE(b100.mid(54).toBase64().endsWith("=="));
    EXPECT_EQ(message.m_strComposeError, "Unable to read the file " + path("missing.bin"));
}

TEST(MimeMultipartMessageTest, NamesThatNeedItAreQuotedOrEncoded)
{
    lxtest::TempDir folder;
    const std::pair<const char*, QByteArray> cases[] = {
        {"my photo.jpg", "file=\"my photo.jpg\""},
        {"照片.jpg", "file*=UTF-8''%E7%85%A7%E7%89%87.jpg"},
        {"line\nbreak.jpg", "file*=UTF-8''line%0Abreak.jpg"},
    };
    for (const auto& [name, parameter] : cases) {
        lxtest::WriteFile(folder / name, "x");
        CMimeMultipartMessage message;
        message.InsertPart(QByteArray::fromStdString((folder / name).string()), MimePartAttachment, "", 4, true);
        message.ComposeMessage();
        EXPECT_TRUE(message.m_strBody.contains("Content-Type: application/octet-stream; " + parameter + "\r\n"))
            << message.m_strBody.toStdString();
        EXPECT_TRUE(message.m_strComposeError.isEmpty());
    }
}

TEST(MimeMultipartMessageTest, EveryMessageSharesOneHandlerPerType)
{
    CMimeMultipartMessage first;
    const int count = CMimePartRegistry::Instance().Count();
    CMimeMultipartMessage second;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CMimePartRegistry::Instance().Count(), 2);
    EXPECT_NE(CMimePartRegistry::Instance().FindHandler(MimePartText), nullptr);
    EXPECT_EQ(CMimePartRegistry::Instance().FindHandler(7), nullptr);
}

} // namespace
