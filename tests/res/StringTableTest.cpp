/*
 * Checks CStringTable. Parse turns lines of an id and a text, split by a tab, into a table and
 * reports each bad line. LoadAll reads every compiled-in string file, and LoadStringRes and
 * HasStringRes answer from those strings. Parse returns true exactly when its errors list stays
 * empty.
 */
#include "res/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, ParsesLinesAndEscapes)
{
    const struct {
        const char* label;
        QByteArray text;
        UINT id;
        QString expected;   // null when the id must be absent
        bool clean;
    } cases[] = {
        {"plain", "100\tHello\n", 100, "Hello", true},
        {"chinese", "61235\t使用Lumrix Viewer编辑\n", 61235, QStringLiteral("使用Lumrix Viewer编辑"), true},
        {"escapes", "7\tline\\none\\ttab\\\\slash\n", 7, "line\none\ttab\\slash", true},
        {"tab inside text", "8\ta\tb\n", 8, "a\tb", true},
        {"windows line end", "9\tcr\r\n", 9, "cr", true},
        {"empty text", "10\t\n", 10, "", true},
        {"comment and blank", "# 11\tnot this\n\n11\tthis\n", 11, "this", true},
        {"no tab", "12 text\n13\tok\n", 13, "ok", false},
        {"id not a number", "x1\ttext\n", 1, QString(), false},
        {"bad escape", "14\ta\\qb\n", 14, QString(), false},
        {"escape at end", "15\ta\\\n", 15, QString(), false},
        {"same id same text", "16\tsame\n16\tsame\n", 16, "same", true},
        {"same id other text", "17\tfirst\n17\tsecond\n", 17, "first", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QHash<UINT, QString> table;
        QStringList errors;
        EXPECT_EQ(CStringTable::Parse(c.text, "test.tsv", table, &errors), c.clean);
        EXPECT_EQ(errors.isEmpty(), c.clean);
        if (c.expected.isNull())
            EXPECT_FALSE(table.contains(c.id));
        else
            EXPECT_EQ(table.value(c.id), c.expected);
    }
}

// Every string file of every folder must read cleanly and agree with the others.
TEST(StringTableTest, CompiledInFilesAreClean)
{
    QStringList errors;
    const auto table = CStringTable::LoadAll(&errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // 57344 must map to the same text in the loaded table and through LoadStringRes.
    EXPECT_EQ(table.value(57344), "Lumrix Viewer");
    EXPECT_EQ(LoadStringRes(57344), "Lumrix Viewer");
    EXPECT_TRUE(HasStringRes(57344));
    // An absent id gives a null string, or the fallback when one is passed.
    EXPECT_EQ(LoadStringRes(4294967295u), QString());
    EXPECT_EQ(LoadStringRes(4294967295u, "fallback"), "fallback");
}

} // namespace
