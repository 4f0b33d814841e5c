/*
 * Pins the byte layout of the stored settings record and how LoadSettingsRecord treats records it
 * cannot read whole. A record is a version word and eleven 4-byte fields, then the start folder
 * behind a length prefix, then six more 4-byte fields; DefaultBytes rebuilds that layout for a
 * default record. The tests round-trip a record with every field changed, reject another version
 * outright, load a cut record up to the cut, refuse a huge folder length, and check that
 * TakeChanges merges only the changed fields.
 */
#include "appcore/EnvManager.h"

#include <gtest/gtest.h>

namespace {

QByteArray Word(DWORD value)
{
    // Copies the value's four bytes as they lie in memory, so the expected records are in host
    // byte order.
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

// The stored bytes of a record with default fields and the given start folder.
QByteArray DefaultBytes(const QByteArray& lengthPrefix, const QByteArray& folder)
{
    QByteArray bytes;
    // The first word, 0x870, is the version. The next eleven are the default fields in stored
    // order; for example, the tenth word, 2, is m_nAutoBrowseSeconds.
    for (DWORD v : {0x870u, 1u, 1u, 1u, 0u, 1u, 1u, 0u, 0u, 2u, 1u, 1u})
        bytes += Word(v);
    bytes += lengthPrefix + folder;
    for (DWORD v : {0u, 1u, 1u, 1u, 1u, 1u})
        bytes += Word(v);
    return bytes;
}

struct LayoutCase {
    const char* name;
    int folderLength;
    QByteArray prefix;
};

class EnvManagerLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EnvManagerLayout, StoresTheFieldsInOrderWithTheFolderPrefix)
{
    const LayoutCase& c = GetParam();
    CEnvManager env;
    const QByteArray folder(c.folderLength, 'f');
    env.m_strStartFolder = QString::fromLatin1(folder);
    const QByteArray stored = StoreSettingsRecord(env);
    EXPECT_EQ(stored, DefaultBytes(c.prefix, folder));
    // Twelve words before the folder and six after make 72 bytes, so 300 folder bytes with a
    // 3-byte prefix give 375.
    EXPECT_EQ(stored.size(), 72 + c.prefix.size() + c.folderLength);

    CEnvManager loaded;
    loaded.m_strStartFolder.clear();
    EXPECT_TRUE(LoadSettingsRecord(loaded, stored));
    EXPECT_EQ(loaded.m_strStartFolder, env.m_strStartFolder);
}

// The length takes one byte up to 254. From 255 on, an 0xFF marker comes before a two-byte
// little-endian length, so 300 = 0x012C is stored as FF 2C 01.
const LayoutCase kLayoutCases[] = {
    {"EmptyFolderIsOneZeroByte", 0, QByteArray("\x00", 1)},
    {"ShortFolderHasOneByteLength", 254, QByteArray("\xFE", 1)},
    {"FolderOf255BytesTakesThreeByteLength", 255, QByteArray("\xFF\xFF\x00", 3)},
    {"FolderOf300BytesIsFF2C01", 300, QByteArray("\xFF\x2C\x01", 3)},
};

INSTANTIATE_TEST_SUITE_P(Table, EnvManagerLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every field set away from its default, so a load shows which fields it reached.
CEnvManager ChangedRecord()
{
    CEnvManager env;
    env.m_bFullPathInTitle = 0;
    env.m_bSlideTransitions = 0;
    env.m_bSlideLoop = 0;
    env.m_crSlideBackground = RGB(1, 2, 3);
    env.m_nSlideSeconds = 9;
    env.m_bShowProgress = 0;
    env.m_bEscapeClosesViewer = 1;
    env.m_crViewerBackground = RGB(4, 5, 6);
    env.m_nAutoBrowseSeconds = 7;
    env.m_bAnimateFrames = 0;
    env.m_bStartInLastFolder = 0;
    env.m_strStartFolder = QStringLiteral("/home/用户/相片 集");
    env.m_bShellContextMenu = 1;
    env.m_bFolderThumbnails = 0;
    env.m_bListTooltips = 0;
    env.m_bThumbShadow = 0;
    env.m_bThumbBorder = 0;
    env.m_bThumbPictureFrame = 0;
    return env;
}

void ExpectDefaults(const CEnvManager& env)
{
    const CEnvManager fresh;
    // The casts let const records reach StoreSettingsRecord. Equal bytes mean every stored field
    // is at its default.
    EXPECT_EQ(StoreSettingsRecord(const_cast<CEnvManager&>(env)),
              StoreSettingsRecord(const_cast<CEnvManager&>(fresh)));
}

TEST(EnvManager, RoundTripKeepsEveryField)
{
    CEnvManager changed = ChangedRecord();
    const QByteArray stored = StoreSettingsRecord(changed);
    CEnvManager loaded;
    EXPECT_TRUE(LoadSettingsRecord(loaded, stored));
    EXPECT_EQ(StoreSettingsRecord(loaded), stored);
    EXPECT_EQ(loaded.m_strStartFolder, changed.m_strStartFolder);
}

TEST(EnvManager, OtherVersionLeavesEveryFieldAtItsDefault)
{
    CEnvManager changed = ChangedRecord();
    QByteArray stored = StoreSettingsRecord(changed);
    // Only the version word changes; the fields behind it are intact, yet none of them is taken.
    stored.replace(0, 4, Word(0x86F));
    CEnvManager loaded;
    EXPECT_FALSE(LoadSettingsRecord(loaded, stored));
    ExpectDefaults(loaded);
    EXPECT_EQ(loaded.m_dwVersion, CEnvManager::kVersion);
}

// What another program stored keeps every field this one left as it read it, and takes every
// field this one changed.
TEST(EnvManager, TakeChangesTakesEveryChangedFieldAndOnlyThose)
{
    const CEnvManager asRead;
    CEnvManager stored = ChangedRecord();
    const QByteArray storedBytes = StoreSettingsRecord(stored);
    // Nothing differs from what was read, so nothing is taken and the call returns false.
    EXPECT_FALSE(stored.TakeChanges(asRead, asRead));
    EXPECT_EQ(StoreSettingsRecord(stored), storedBytes);

    CEnvManager stillDefault;
    CEnvManager changed = ChangedRecord();
    // Every field of ChangedRecord differs from a default record, so every one is taken.
    EXPECT_TRUE(stillDefault.TakeChanges(asRead, changed));
    EXPECT_EQ(StoreSettingsRecord(stillDefault), StoreSettingsRecord(changed));
}

struct CutCase {
    const char* name;
    int keep;               // bytes of the stored value that remain
    int loadedFields;       // how many fields after the version word were read
};

class EnvManagerCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(EnvManagerCut, KeepsTheFieldsBeforeTheCut)
{
    const CutCase& c = GetParam();
    CEnvManager changed = ChangedRecord();
    const QByteArray stored = StoreSettingsRecord(changed);
    CEnvManager loaded;
    // Each row's loadedFields follows from the 4-byte words. 20 bytes hold the version and four
    // fields, so m_crSlideBackground is read; 48 bytes end just before the folder length, so
    // eleven fields are read.
    EXPECT_FALSE(LoadSettingsRecord(loaded, QByteArrayView(stored).first(c.keep)));
    EXPECT_EQ(loaded.m_bFullPathInTitle, c.loadedFields >= 1 ? 0 : 1);
    EXPECT_EQ(loaded.m_crSlideBackground, c.loadedFields >= 4 ? RGB(1, 2, 3) : 0u);
    EXPECT_EQ(loaded.m_bStartInLastFolder, c.loadedFields >= 11 ? 0 : 1);
    // A folder cut inside its bytes does not count as read, so only twelve loaded fields make it
    // match.
    EXPECT_EQ(loaded.m_strStartFolder == changed.m_strStartFolder, c.loadedFields >= 12);
    EXPECT_EQ(loaded.m_bShellContextMenu, c.loadedFields >= 13 ? 1 : 0);
    EXPECT_EQ(loaded.m_bThumbPictureFrame, 1);
}

const CutCase kCutCases[] = {
    {"InsideTheVersionWord", 2, 0},
    {"InsideTheFirstFlag", 6, 0},
    {"AfterTheSlideColour", 20, 4},
    {"InsideTheFolderLength", 48, 11},
    {"InsideTheFolderBytes", 55, 11},
    {"InsideTheLastFlag", 96 - 2, 17},   // the folder takes 23 bytes: 96 in all
};

INSTANTIATE_TEST_SUITE_P(Table, EnvManagerCut, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvManager, HugeFolderLengthNeitherAllocatesNorCrashes)
{
    // The length prefix claims far more folder bytes than the record holds.
    QByteArray stored = DefaultBytes(QByteArray("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7), {});
    CEnvManager loaded;
    loaded.m_strStartFolder = QStringLiteral("/kept");
    EXPECT_FALSE(LoadSettingsRecord(loaded, stored));
    EXPECT_EQ(loaded.m_strStartFolder, QStringLiteral("/kept"));
    // m_nAutoBrowseSeconds comes before the folder, so it is still read, with the stored 2, even
    // though the load fails.
    EXPECT_EQ(loaded.m_nAutoBrowseSeconds, 2u);
}

} // namespace
