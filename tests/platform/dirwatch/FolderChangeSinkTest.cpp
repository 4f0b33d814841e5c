/*
 * Tests CFolderChangeSink, which passes folder events to a RecordingHandler only if they pass its
 * include and exclude pattern lists, its flags and, for added files, the handler's own refusal.
 * The pattern helpers are tested first: MatchFolderPattern and SplitFolderPatterns. Sink and
 * handler are reference counted and each test gives back its references with Release. A
 * process-wide beep procedure, set by SetBeepProc, is counted when the handler throws.
 */
#include "platform/dirwatch/FolderChangeSink.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(FolderPattern, MatchesWholeNamesCaseSensitively)
{
    // '*' matches any run, including an empty one, and '?' exactly one character: the emoji, two
    // UTF-16 units, still counts as one. Patterns must cover the whole name, so "a.jpg.tmp" fails
    // "*.jpg", and "abcabd" against "*abd" needs the star to take "abc". An empty pattern matches
    // only the empty name.
    const MatchCase cases[] = {
        {"a.jpg", "*.jpg", true},
        {"a.JPG", "*.jpg", false},
        {"a.jpg", "?.jpg", true},
        {"ab.jpg", "?.jpg", false},
        {"\xF0\x9F\x98\x80.jpg", "?.jpg", true}, // one character outside the basic plane
        {"a.jpg.tmp", "*.jpg", false},
        {"aXbXc", "*X*c", true},
        {"aXbXcd", "*X*c", false},
        {"abcabd", "*abd", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "a**", true},
        {"ab", "a*?", true},
        {"a", "a?", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchFolderPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
            << c.name << " against " << c.pattern;
    }
}

TEST(FolderPattern, ListsDropEmptyPieces)
{
    // Patterns are split at ';' and empty pieces are dropped, so an empty string gives an empty
    // list.
    EXPECT_EQ(SplitFolderPatterns("*.jpg;"), QStringList{"*.jpg"});
    EXPECT_EQ(SplitFolderPatterns(";*.jpg;;*.png"), (QStringList{"*.jpg", "*.png"}));
    EXPECT_TRUE(SplitFolderPatterns("").isEmpty());
}

struct FilterCase {
    const char* title;
    DWORD flags;
    const char* include;
    const char* exclude;
    const char* refuse; // the handler refuses added files ending so
    // One of the kFolder... constants, choosing which sink method the test calls.
    int kind;
    const char* path;
    const char* newPath;
    bool delivered;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.title;
}


class FolderChangeSinkFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FolderChangeSinkFilter, DeliversWhatPassesTheFilter)
{
    const FilterCase& c = GetParam();
    auto* handler = new RecordingHandler;
    handler->refuseEnding = c.refuse;
    // The prefix set next is the folder that relative patterns are measured from.
    auto* sink = new CFolderChangeSink(handler, FALSE, c.include, c.exclude, c.flags);
    sink->SetPrefix("/pics");
    switch (c.kind) {
    case kFolderFileAdded: sink->OnFileAdded(c.path); break;
    case kFolderFileModified: sink->OnFileModified(c.path); break;
    case kFolderFileRenamed: sink->OnFileNameChanged(c.path, c.newPath); break;
    case kFolderReadError: sink->OnReadDirectoryChangesError(5, c.path); break;
    case kFolderWatchStarted: sink->OnWatchStarted(0, c.path); break;
    default: FAIL();
    }
    // Each event that reaches the handler adds exactly one line.
    EXPECT_EQ(handler->Lines().size(), c.delivered ? 1 : 0) << handler->Lines().join("|").toStdString();
    sink->Release();
    handler->Release();
}

// Going by the expected outcomes: with 0x08 patterns meet the bare name, with 0x04 the path below
// /pics, with neither the whole path, and with both the bare name. 0x01 skips the patterns
// ("*.png" lets a.jpg through when the handler isn't asked), 0x20 keeps the handler from being
// asked, and 0x40 holds back watch starts. Read errors and watch starts ignore the include list.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderChangeSinkFilter,
    ::testing::Values(
        FilterCase{"no lists", 0x08, "", "", "", kFolderFileAdded, "/pics/a.jpg", "", true},
        FilterCase{"included", 0x08, "*.jpg;*.png", "", "", kFolderFileAdded, "/pics/a.jpg", "", true},
        FilterCase{"case differs", 0x08, "*.jpg;*.png", "", "", kFolderFileAdded, "/pics/a.JPG", "", false},
        FilterCase{"not included", 0x08, "*.jpg;*.png", "", "", kFolderFileModified, "/pics/b.gif", "", false},
        FilterCase{"list ends in separator", 0x08, "*.jpg;", "", "", kFolderFileAdded, "/pics/a.jpg", "", true},
        FilterCase{"excluded", 0x08, "", "*.tmp", "", kFolderFileAdded, "/pics/a.tmp", "", false},
        FilterCase{"rename to an included name", 0x08, "*.jpg", "", "", kFolderFileRenamed, "/pics/a.tmp",
                   "/pics/a.jpg", true},
        FilterCase{"rename between names outside", 0x08, "*.jpg", "", "", kFolderFileRenamed, "/pics/a.tmp",
                   "/pics/b.tmp", false},
        FilterCase{"pattern on the whole path", 0x00, "/pics/*.jpg", "", "", kFolderFileAdded, "/pics/a.jpg", "",
                   true},
        FilterCase{"pattern below the folder", 0x04, "sub/*.jpg", "", "", kFolderFileAdded, "/pics/sub/a.jpg", "",
                   true},
        FilterCase{"name wins over relative", 0x0C, "sub/*.jpg", "", "", kFolderFileAdded, "/pics/sub/a.jpg", "",
                   false},
        FilterCase{"handler refuses after the patterns", 0x08, "", "", ".jpg", kFolderFileAdded, "/pics/a.jpg", "",
                   false},
        FilterCase{"handler refuses first", 0x18, "", "", ".jpg", kFolderFileAdded, "/pics/a.jpg", "", false},
        FilterCase{"handler never asked", 0x28, "", "", ".jpg", kFolderFileAdded, "/pics/a.jpg", "", true},
        FilterCase{"no patterns, handler refuses", 0x01, "*.png", "", ".jpg", kFolderFileAdded, "/pics/a.jpg", "",
                   false},
        FilterCase{"no patterns, never asked", 0x21, "*.png", "", ".jpg", kFolderFileAdded, "/pics/a.jpg", "",
                   true},
        FilterCase{"read errors always pass", 0x08, "*.png", "", "", kFolderReadError, "/pics", "", true},
        FilterCase{"watch starts pass", 0x08, "*.png", "", "", kFolderWatchStarted, "/pics", "", true},
        FilterCase{"watch starts left out", 0x48, "", "", "", kFolderWatchStarted, "/pics", "", false}),
    [](const auto& info) { return TestName(info.param.title); });

TEST(FolderChangeSink, DetachedSinkDropsEventsAndHandlerLivesUntilReleased)
{
    auto* handler = new RecordingHandler;
    auto* sink = new CFolderChangeSink(handler, FALSE, {}, {}, 0x08);
    // Once detached, the sink passes nothing on and has already given back its reference to the
    // handler.
    sink->DetachHandler();
    sink->OnFileAdded("/pics/a.jpg");
    EXPECT_TRUE(handler->Lines().isEmpty());
    // Zero means the test's reference was the last, so the sink no longer holds one.
    EXPECT_EQ(handler->Release(), 0); // the sink gave its reference back
    sink->Release();
}

int g_beeps = 0;

TEST(FolderChangeSink, HandlerFailingOnStopGivesTwoBeeps)
{
    // Each beep of type 0xFFFF adds 1 and any other type adds 100, so a total of 2 means exactly
    // two beeps, both of that type.
    CFolderChangeSink::SetBeepProc([](UINT type) { g_beeps += type == 0xFFFF ? 1 : 100; });
    auto* handler = new RecordingHandler;
    handler->throwOnStop = true;
    auto* sink = new CFolderChangeSink(handler, FALSE, {}, {}, 0x08);
    sink->OnWatchStopped("/pics");
    EXPECT_EQ(g_beeps, 2);
    // The handler recorded the stop before it threw.
    EXPECT_EQ(handler->Lines(), QStringList{"stopped /pics"});

    // With 0x80 added to the flags, the same failure gives no beep, so the count stays at 2.
    auto* quiet = new CFolderChangeSink(handler, FALSE, {}, {}, 0x88);
    quiet->OnWatchStopped("/pics");
    EXPECT_EQ(g_beeps, 2);
    // The procedure is process-wide; resetting it keeps other tests from counting into g_beeps.
    CFolderChangeSink::SetBeepProc(nullptr);
    quiet->Release();
    sink->Release();
    handler->Release();
}

} // namespace
