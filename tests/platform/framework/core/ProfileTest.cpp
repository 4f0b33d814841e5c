/*
 * Checks the profile functions against the registry store underneath them. Each section is a key
 * below the program's key under the current user, and each entry is a value of a matching type.
 * Integers are stored as DWORDs, strings as strings and byte arrays as binary. Reading back a
 * value that exists but has another type returns the caller's default.
 */
#include "platform/framework/core/Profile.h"

#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileTest, ValuesLieUnderTheProgramKeyWithTheirTypes)
{
    ASSERT_TRUE(WriteProfileInt("Image Options", "jpeg quality", 70));
    ASSERT_TRUE(WriteProfileInt("Image Options", "negative", -2));
    ASSERT_TRUE(WriteProfileString("Conversion Options", "Prefix", "NewImage"));
    // The bytes are compared only as a whole, to check that they round-trip unchanged.
    ASSERT_TRUE(WriteProfileBinary("App Settings", "Settings", QByteArray::fromHex("70080000")));

    // Reads a value straight from the store, bypassing the profile layer, so the stored type can
    // be checked as well as the value.
    const auto raw = [](const char* section, const char* entry) {
        return RegistryStore::QueryValue(RegHive::CurrentUser, QStringLiteral("Software\\Lumrix Viewer\\") + section, entry);
    };
    EXPECT_EQ(raw("Image Options", "jpeg quality"), RegValue::FromDword(70));
    // -2 is stored as its 32-bit two's-complement pattern, 0xFFFFFFFE.
    EXPECT_EQ(raw("Image Options", "negative"), RegValue::FromDword(0xFFFFFFFEu));
    EXPECT_EQ(raw("Conversion Options", "Prefix"), RegValue::FromString("NewImage"));
    EXPECT_EQ(raw("App Settings", "Settings"), RegValue::FromBinary(QByteArray::fromHex("70080000")));

    EXPECT_EQ(GetProfileInt("Image Options", "jpeg quality", 5), 70u);
    // `GetProfileInt` returns an unsigned value. Casting 0xFFFFFFFE back to `int` gives -2 again.
    EXPECT_EQ(static_cast<int>(GetProfileInt("Image Options", "negative", 5)), -2);
    EXPECT_EQ(GetProfileString("Conversion Options", "Prefix", "x"), "NewImage");
    EXPECT_EQ(GetProfileBinary("App Settings", "Settings"), QByteArray::fromHex("70080000"));
}

// A missing value, or one of another type, gives the caller's default.
TEST(ProfileTest, MissingOrMistypedValuesGiveTheDefault)
{
    // The same "12" is written as text, as a number and as bytes under different entries. The
    // table then reads each entry with all three getters.
    ASSERT_TRUE(WriteProfileString("Mixed", "text", "12"));
    ASSERT_TRUE(WriteProfileInt("Mixed", "number", 12));
    ASSERT_TRUE(WriteProfileBinary("Mixed", "bytes", "12"));
    const struct {
        const char* section;
        const char* entry;
        int asInt;
        const char* asString;
        bool isBinary;
    } cases[] = {
        {"Mixed", "text", -7, "12", false},
        {"Mixed", "number", 12, "def", false},
        {"Mixed", "bytes", -7, "def", true},
        {"Mixed", "missing", -7, "def", false},
        {"No Such Section", "text", -7, "def", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(static_cast<int>(GetProfileInt(c.section, c.entry, -7)), c.asInt);
        EXPECT_EQ(GetProfileString(c.section, c.entry, "def"), QString::fromUtf8(c.asString));
        // Only the binary entry yields a value from `GetProfileBinary`. For every other entry,
        // including missing ones, it returns an empty optional rather than a default.
        EXPECT_EQ(GetProfileBinary(c.section, c.entry).has_value(), c.isBinary);
    }
}

} // namespace
