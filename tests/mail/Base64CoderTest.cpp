/*
 * Checks CBase64Coder against known encodings, including zero, one and two bytes of padding and
 * bytes above 0x7F. It also checks that decoding refuses text with line breaks, blanks or bytes
 * outside the alphabet. A refused decode returns 0 and leaves the output empty.
 */
#include "mail/Base64Coder.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
    QByteArray bytes;
    QByteArray text;
};

class Base64CoderTest : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64CoderTest, EncodesAndDecodesBack)
{
    const Base64Case& c = GetParam();
    CBase64Coder coder;
    EXPECT_EQ(coder.Encode(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                           static_cast<int>(c.bytes.size())),
              c.text);
    QByteArray decoded;
    // Decode returns the number of bytes it produced, so it is 0 for the empty case.
    EXPECT_EQ(coder.Decode(c.text, decoded), c.bytes.size());
    EXPECT_EQ(decoded, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Base64CoderTest,
    ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                      Base64Case{"foo", "Zm9v"}, Base64Case{"foobar", "Zm9vYmFy"},
                      Base64Case{QByteArray("\x00\xff\xfe\x80\x7f", 5), "AP/+gH8="},
                      Base64Case{"user@example.com", "dXNlckBleGFtcGxlLmNvbQ=="}),
    [](const auto& info) { return "Bytes" + std::to_string(info.index); });

TEST(Base64DecodeTest, RefusesCharactersOutsideTheAlphabet)
{
    CBase64Coder coder;
    QByteArray decoded;
    for (const QByteArray& text : {QByteArray("Zm9v\r\nYmFy"), QByteArray("Zm9v YmFy"),
                                  QByteArray("Zm9v\xc1YmFy")}) {
        EXPECT_EQ(coder.Decode(text, decoded), 0) << text.toStdString();
        EXPECT_TRUE(decoded.isEmpty());
    }
    // A null input with a non-zero length encodes to an empty array.
    EXPECT_EQ(coder.Encode(nullptr, 3), QByteArray());
}

} // namespace
