/*
 * Tests CArchive's byte format and its failure modes through round trips over a QByteArray. It
 * covers length prefixes for text, UTF-8 and wide strings, counts and little-endian numbers, and
 * objects tagged with class names, schemas and back-references. TestRecord and OtherRecord are
 * registered serial classes with schemas 1 and 3 for the object tests. Malformed or cut-off input
 * must throw CArchiveException with a specific cause, and an archive used in the wrong direction
 * must refuse.
 */
#include "platform/framework/core/Archive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small record stored the way the program's records are: a flag, a number, two texts.
class TestRecord : public CObject {
    DECLARE_SERIAL(TestRecord)
public:
    DWORD flag = 0;
    DWORD port = 0;
    QString name;
    QString address;

    // Fields go out and come back in the same order, and the byte expectations in
    // ObjectsCarryClassTags depend on it: two 4-byte DWORDs, then two length-prefixed texts.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << flag << port << name << address;
        else
            ar >> flag >> port >> name >> address;
    }
};
IMPLEMENT_SERIAL(TestRecord, 1)

class OtherRecord : public CObject {
    // Has no fields, so writing one of its objects produces only the class tag and name.
    DECLARE_SERIAL(OtherRecord)
};
IMPLEMENT_SERIAL(OtherRecord, 3)

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

struct StringCase {
    int length;
    QByteArray prefix;
};

// Lengths up to 254 take one byte; ff escapes to a 16-bit length, and ffff after it escapes again
// to a 32-bit length. So 300 is ff then 2c01 (0x012c), 65533 still fits the 16-bit form, and 65534
// already needs the 32-bit one, ff ffff feff0000.
TEST(ArchiveTest, StringLengthPrefixes)
{
    const StringCase cases[] = {
        {0, Hex("00")},
        {254, Hex("fe")},
        {255, Hex("ffff00")},
        {300, Hex("ff2c01")},
        {65533, Hex("fffdff")},
        {65534, Hex("ffffff feff0000")},
        {70000, Hex("ffffff 70110100")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const QString text(c.length, QLatin1Char('x'));
        QByteArray bytes;
        CArchive out = CArchive::ForStoring(bytes);
        out << text;
        EXPECT_EQ(bytes.left(c.prefix.size()), c.prefix);
        // ASCII text stores one byte per character, so the total is the prefix plus the length.
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);

        CArchive in = CArchive::ForLoading(bytes);
        QString back;
        in >> back;
        EXPECT_EQ(back, text);
        // A BytesLeft of 0 shows the reader consumed exactly the prefix and the text.
        EXPECT_EQ(in.BytesLeft(), 0);
    }
}

TEST(ArchiveTest, TextIsStoredAsUtf8Bytes)
{
    QByteArray bytes;
    CArchive out = CArchive::ForStoring(bytes);
    out << QStringLiteral("图片");
    // The prefix counts UTF-8 bytes, not characters: the two Chinese characters take three bytes
    // each, hence 06.
    EXPECT_EQ(bytes, Hex("06") + QStringLiteral("图片").toUtf8());
}

// Wide text is marked by ff feff, then a length in UTF-16 units using the same escapes, then
// little-endian UTF-16. The last case builds 600 bytes of "a\0" pairs for 300 units after the ff
// 2c01 escape.
TEST(ArchiveTest, WideStringsAreRead)
{
    const struct {
        const char* label;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"short", Hex("fffeff03 610062006300"), "abc"},
        {"empty", Hex("fffeff00"), ""},
        {"chinese", Hex("fffeff02 fe564772"), QStringLiteral("图片")},
        {"16-bit length", Hex("fffeffff2c01") + QByteArray(600, 'a').replace("aa", QByteArray("a\0", 2)),
         QString(300, QLatin1Char('a'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CArchive in = CArchive::ForLoading(c.bytes);
        QString text;
        in >> text;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(in.BytesLeft(), 0);
    }
}

// Counts use 16 bits, with ffff escaping to 32 bits, so 65534 fits but 65535 is written as ffff
// ffff0000.
TEST(ArchiveTest, CountsAndIntegersAreLittleEndian)
{
    const struct {
        DWORD count;
        QByteArray bytes;
    } cases[] = {
        {0, Hex("0000")},
        {1, Hex("0100")},
        {65534, Hex("feff")},
        {65535, Hex("ffff ffff0000")},
        {70000, Hex("ffff 70110100")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray bytes;
        CArchive out = CArchive::ForStoring(bytes);
        out.WriteCount(c.count);
        EXPECT_EQ(bytes, c.bytes);
        // Reading a count needs at least one byte per element behind it.
        QByteArray withElements = bytes + QByteArray(c.count, 'e');
        CArchive in = CArchive::ForLoading(withElements);
        EXPECT_EQ(in.ReadCount(), c.count);
    }

    QByteArray bytes;
    CArchive out = CArchive::ForStoring(bytes);
    out << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << LONG(-2) << short(-1) << 1.5f << 0.25;
    // Floats and doubles are their IEEE bytes in little-endian order: 1.5f is 0x3fc00000 and 0.25
    // is 0x3fd0000000000000.
    EXPECT_EQ(bytes, Hex("12 5634 debc9a78 feffffff ffff 0000c03f 000000000000d03f"));
}

// New classes and new objects share one index sequence starting at 1, so TestRecord is 1, first 2,
// second 3, OtherRecord 4 and other 5; null takes no index. A new class is written as ffff,
// schema, name length and name. A known class is written as 0x8000 plus its index (0180), a
// repeated object as its index alone (0200), and null as 0000.
TEST(ArchiveTest, ObjectsCarryClassTags)
{
    TestRecord first;
    first.port = 25;
    first.name = "a";
    first.address = "b";
    TestRecord second;
    second.flag = 1;
    OtherRecord other;

    QByteArray bytes;
    CArchive out = CArchive::ForStoring(bytes);
    out.WriteCount(5);
    out.WriteObject(&first);    // new class: index 1, object 2
    out.WriteObject(&second);   // known class 1, object 3
    out.WriteObject(nullptr);
    out.WriteObject(&other);    // new class: index 4, object 5
    out.WriteObject(&first);    // written before: object 2
    const QByteArray record1 = Hex("00000000 19000000 0161 0162");
    const QByteArray record2 = Hex("01000000 00000000 00 00");
    EXPECT_EQ(bytes, Hex("0500") + Hex("ffff 0100 0a00") + "TestRecord" + record1 + Hex("0180") + record2 + Hex("0000")
                         + Hex("ffff 0300 0b00") + "OtherRecord" + Hex("0200"));

    CArchive in = CArchive::ForLoading(bytes);
    ASSERT_EQ(in.ReadCount(), 5u);
    std::unique_ptr<TestRecord> a(in.ReadObjectAs<TestRecord>());
    std::unique_ptr<TestRecord> b(in.ReadObjectAs<TestRecord>());
    EXPECT_EQ(in.ReadObject(), nullptr);
    std::unique_ptr<OtherRecord> c(in.ReadObjectAs<OtherRecord>());
    // This result is not wrapped in a unique_ptr because the back-reference yields the object
    // already owned by `a`.
    EXPECT_EQ(in.ReadObjectAs<TestRecord>(), a.get());
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->port, 25u);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->address, "b");
    EXPECT_EQ(b->flag, 1u);
    EXPECT_EQ(in.BytesLeft(), 0);
}

// Length and count fields are checked against the bytes that remain, so a huge length such as
// 0x7fffffff ends in endOfFile. Class names must be registered and not over-long; 64 characters
// are refused as badClass. The stored schema must match the registered one, and an index must
// refer to a class or object read earlier, else badIndex. Asking for TestRecord when the data
// holds OtherRecord is badClass.
TEST(ArchiveTest, BadDataThrowsTheRightCause)
{
    enum What { String, Count, Object };
    const struct {
        const char* label;
        What what;
        QByteArray bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        {"string longer than the data", String, Hex("05 6162"), CArchiveException::endOfFile},
        {"huge 32-bit string length", String, Hex("ffffff ffffff7f 61"), CArchiveException::endOfFile},
        {"huge wide string length", String, Hex("fffeffffffffffff7f 6100"), CArchiveException::endOfFile},
        {"prefix cut short", String, Hex("ffff"), CArchiveException::endOfFile},
        {"count beyond the data", Count, Hex("ffff ffffff7f 00"), CArchiveException::endOfFile},
        {"16-bit count beyond the data", Count, Hex("0300 0000"), CArchiveException::endOfFile},
        {"truncated class name", Object, Hex("ffff 0100 0a00") + "Test", CArchiveException::endOfFile},
        {"unknown class", Object, Hex("ffff 0100 0700") + "Unknown", CArchiveException::badClass},
        {"class name too long", Object, Hex("ffff 0100 4000") + QByteArray(64, 'x'), CArchiveException::badClass},
        {"schema differs", Object, Hex("ffff 0200 0a00") + "TestRecord", CArchiveException::badSchema},
        {"class index never read", Object, Hex("0580"), CArchiveException::badIndex},
        {"object index never read", Object, Hex("0300"), CArchiveException::badIndex},
        {"record cut short", Object, Hex("ffff 0100 0a00") + "TestRecord" + Hex("00000000 1900"), CArchiveException::endOfFile},
        {"other class than asked", Object, Hex("ffff 0300 0b00") + "OtherRecord", CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CArchive in = CArchive::ForLoading(c.bytes);
        try {
            if (c.what == Object) {
                std::unique_ptr<TestRecord> record(in.ReadObjectAs<TestRecord>());
            } else if (c.what == Count) {
                in.ReadCount();
            } else {
                QString text;
                in >> text;
            }
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

// Cuts the stored record at every length from 0 up to one byte short. The 300-character name makes
// some cuts fall inside the escaped ff 2c01 prefix. Whatever field a cut lands in, the reader must
// report endOfFile rather than another cause or a result.
TEST(ArchiveTest, EveryTruncationOfARecordEndsInEndOfFile)
{
    TestRecord record;
    record.name = QString(300, QLatin1Char('n'));
    record.address = "address";
    QByteArray bytes;
    CArchive out = CArchive::ForStoring(bytes);
    out.WriteObject(&record);
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        CArchive in = CArchive::ForLoading(QByteArrayView(bytes).first(size));
        try {
            std::unique_ptr<CObject> object(in.ReadObject());
            ADD_FAILURE() << "read " << size << " bytes without an exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << size;
        }
    }
}

// Writing to a loading archive and reading from a storing one must each throw.
TEST(ArchiveTest, WrongDirectionIsRefused)
{
    QByteArray bytes = Hex("01");
    CArchive in = CArchive::ForLoading(bytes);
    EXPECT_THROW(in << BYTE(1), CArchiveException);
    CArchive out = CArchive::ForStoring(bytes);
    BYTE b = 0;
    EXPECT_THROW(out >> b, CArchiveException);
}

} // namespace
