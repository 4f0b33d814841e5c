#include "platform/registry/RegistryStore.h"

#include "platform/kit/TemporaryFile.h"
#include "support/ChildProcess.h"
#include "support/OwnNamespaces.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <limits>
#include <numeric>
#include <random>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Software\\Lumrix Viewer\\Test");

// Each test gets its own empty store folder.
class RegistryStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qEnvironmentVariable("LUMRIX_CONFIG_DIR");
        qputenv("LUMRIX_CONFIG_DIR", QFile::encodeName(Folder()));
    }
    void TearDown() override { qputenv("LUMRIX_CONFIG_DIR", m_saved.toLocal8Bit()); }

    QString Folder() const { return QString::fromStdString((m_dir / "store").string()); }
    static QString HivePath() { return RegistryStore::FilePath(RegHive::CurrentUser); }
    // The hive as a fresh reader of the file sees it, not through this process's cache.
    static RegistryTree ReadFileAgain()
    {
        QFile file(HivePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        RegistryTree tree;
        QStringList errors;
        EXPECT_TRUE(tree.Parse(file.readAll(), QStringLiteral("HKEY_CURRENT_USER"), &errors)) << errors.join(' ').toStdString();
        return tree;
    }
    static QStringList FilesInFolder(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    lxtest::TempDir m_dir;
    QString m_saved;
};

struct RoundTripCase {
    const char* label;
    QString name;
    RegValue value;
    const char* textLine;   // what the file holds for it; null when not checked
};

std::vector<RoundTripCase> RoundTripCases()
{
    QByteArray big(100000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + (i >> 8));
    return {
        {"dword zero", "zero", RegValue::FromDword(0), "\"zero\"=dword:00000000"},
        {"negative dword", "neg", RegValue::FromDword(static_cast<DWORD>(-5)), "\"neg\"=dword:fffffffb"},
        {"int min", "min", RegValue::FromDword(0x80000000u), "\"min\"=dword:80000000"},
        {"jpeg quality", "jpeg quality", RegValue::FromDword(70), "\"jpeg quality\"=dword:00000046"},
        {"plain string", "Prefix", RegValue::FromString("NewImage"), "\"Prefix\"=\"NewImage\""},
        {"empty string", "empty", RegValue::FromString(""), "\"empty\"=\"\""},
        {"quotes and backslashes", "q", RegValue::FromString("say \"hi\" C:\\dir\\"), "\"q\"=\"say \\\"hi\\\" C:\\\\dir\\\\\""},
        {"equals and bracket", "e", RegValue::FromString("a=b [x] \"=\"[y]"), nullptr},
        {"CR", "cr", RegValue::FromString("one\rtwo"), nullptr},
        {"LF", "lf", RegValue::FromString("one\ntwo\n"), nullptr},
        {"CRLF and tab", "crlf", RegValue::FromString("a\r\n\tb"), nullptr},
        {"chinese", "中文名", RegValue::FromString("使用Lumrix Viewer打开"), nullptr},
        {"default value", "", RegValue::FromString("LumrixViewer 2.0.jpg"), "@=\"LumrixViewer 2.0.jpg\""},
        {"name with symbols", "a\"b\\c=[d]", RegValue::FromDword(1), nullptr},
        {"empty binary", "bin0", RegValue::FromBinary({}), "\"bin0\"=hex:"},
        {"short binary", "Settings", RegValue::FromBinary(QByteArray::fromHex("70080000")), "\"Settings\"=hex:70,08,00,00"},
        {"binary 100000 bytes", "big", RegValue::FromBinary(big), nullptr},
        {"other type kept", "expand", RegValue{2, QByteArray::fromHex("41000000")}, "\"expand\"=hex(2):41,00,00,00"},
    };
}

TEST_F(RegistryStoreTest, ValuesSurviveTheFileUnchanged)
{
    const auto cases = RoundTripCases();
    for (const auto& c : cases)
        ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, c.name, c.value)) << c.label;

    const RegistryTree fresh = ReadFileAgain();
    QFile file(HivePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const auto& c : cases) {
        const RegValue* stored = fresh.Value(kKey, c.name);
        ASSERT_NE(stored, nullptr) << c.label;
        EXPECT_EQ(*stored, c.value) << c.label;
        EXPECT_EQ(RegistryStore::QueryValue(RegHive::CurrentUser, kKey, c.name), c.value) << c.label;
        if (c.textLine) {
            EXPECT_TRUE(text.contains(QByteArray("\n") + c.textLine + "\n")) << c.label;
        }
    }
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(text.contains("\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n"));
    EXPECT_EQ(static_cast<int>(*RegValue::FromDword(static_cast<DWORD>(-5)).ToDword()), -5);
}

TEST_F(RegistryStoreTest, FolderIsPrivateAndFileOwnerOnly)
{
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::ClassesRoot, ".jpg", "", RegValue::FromString("x")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(RegistryStore::FilePath(RegHive::ClassesRoot)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(RegistryStore::FilePath(RegHive::ClassesRoot).endsWith("/HKEY_CLASSES_ROOT.reg"));
    // The hives are apart.
    EXPECT_FALSE(RegistryStore::QueryValue(RegHive::CurrentUser, ".jpg", ""));
}

TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, "Software\\Lumrix Viewer\\Image Options", "jpeg", RegValue::FromDword(1)));
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, "software\\LUMRIX VIEWER\\image options", "JPEG", RegValue::FromDword(2)));
    EXPECT_EQ(RegistryStore::QueryValue(RegHive::CurrentUser, "SOFTWARE\\lumrix viewer\\Image Options", "Jpeg")->ToDword(), 2u);
    EXPECT_EQ(RegistryStore::ValueNames(RegHive::CurrentUser, "Software\\Lumrix Viewer\\Image Options"), QStringList{"jpeg"});
    EXPECT_EQ(RegistryStore::SubKeyNames(RegHive::CurrentUser, "Software"), QStringList{"Lumrix Viewer"});
}

TEST_F(RegistryStoreTest, DeletingKeysAndValues)
{
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg\\shell\\open\\command", "", RegValue::FromString("x")));
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg", "", RegValue::FromString("JPEG")));
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::ClassesRoot, ".jpg", "Previous Class", RegValue::FromString("jpegfile")));

    EXPECT_TRUE(RegistryStore::DeleteValue(RegHive::ClassesRoot, ".jpg", "previous class"));
    EXPECT_FALSE(RegistryStore::DeleteValue(RegHive::ClassesRoot, ".jpg", "previous class"));
    EXPECT_TRUE(RegistryStore::KeyExists(RegHive::ClassesRoot, ".jpg"));
    EXPECT_TRUE(RegistryStore::DeleteKey(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg"));
    EXPECT_FALSE(RegistryStore::KeyExists(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg\\shell\\open"));
    EXPECT_FALSE(RegistryStore::DeleteKey(RegHive::ClassesRoot, "LumrixViewer 2.0.jpg"));
    ASSERT_TRUE(RegistryStore::CreateKey(RegHive::ClassesRoot, "Directory\\shell\\LumrixViewerBrowse"));

    const RegistryTree fresh = [] {
        QFile file(RegistryStore::FilePath(RegHive::ClassesRoot));
        file.open(QIODevice::ReadOnly);
        RegistryTree tree;
        tree.Parse(file.readAll(), "HKEY_CLASSES_ROOT");
        return tree;
    }();
    EXPECT_TRUE(fresh.KeyExists("Directory\\shell\\LumrixViewerBrowse"));
    EXPECT_TRUE(fresh.KeyExists(".jpg"));
    EXPECT_FALSE(fresh.KeyExists("LumrixViewer 2.0.jpg"));
}

TEST_F(RegistryStoreTest, NamesWithLineBreaksAreRefused)
{
    EXPECT_FALSE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "a\nb", RegValue::FromDword(1)));
    EXPECT_FALSE(RegistryStore::SetValue(RegHive::CurrentUser, "Software\\a\rb", "x", RegValue::FromDword(1)));
    EXPECT_FALSE(QFile::exists(HivePath()));
}

struct BadFileCase {
    const char* label;
    QByteArray content;
    const char* keptName;   // a value that must survive, or null
};

TEST_F(RegistryStoreTest, UnreadableFileIsMovedAsideAndReadablePartKept)
{
    const BadFileCase cases[] = {
        {"garbage", QByteArray("\x00\x01\x02 not a registry file \xFF\xFE\x80", 25), nullptr},
        {"one bad line", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n"
                         "\"kept\"=dword:00000007\n\"broken\"=dword:xyz\n\"alsobroken\"=\"unterminated\n", "kept"},
        {"missing header", "[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n\"kept\"=dword:00000007\n", "kept"},
        {"bad hex", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n"
                    "\"kept\"=dword:00000007\n\"b\"=hex:01,zz\n", "kept"},
        {"other hive", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software]\n\"x\"=dword:1\n"
                       "[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n\"kept\"=dword:00000007\n", "kept"},
        {"cut inside a value", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n"
                               "\"kept\"=dword:00000007\n\"Settings\"=hex:70,08,00,00,01,\\\n  02,0", "kept"},
        {"nested deeper than the registry allows",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Test]\n"
         "\"kept\"=dword:00000007\n[HKEY_CURRENT_USER" + QByteArray(513 * 2, 'k').replace("kk", "\\k") + "]\n\"x\"=dword:1\n",
         "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        lxtest::WriteFile(HivePath().toStdString(), c.content.toStdString());

        if (c.keptName) {
            EXPECT_EQ(RegistryStore::QueryValue(RegHive::CurrentUser, kKey, c.keptName)->ToDword(), 7u);
        }
        // Reading alone never touches the file.
        EXPECT_EQ(QByteArray::fromStdString(lxtest::ReadFile(HivePath().toStdString())), c.content);

        ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "new", RegValue::FromDword(1)));
        const QStringList files = FilesInFolder(Folder()).filter(".unreadable-");
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].startsWith("HKEY_CURRENT_USER.reg.unreadable-"));
        EXPECT_EQ(QByteArray::fromStdString(lxtest::ReadFile((Folder() + "/" + files[0]).toStdString())), c.content);

        const RegistryTree fresh = ReadFileAgain();
        EXPECT_EQ(fresh.Value(kKey, "new")->ToDword(), 1u);
        if (c.keptName) {
            EXPECT_EQ(fresh.Value(kKey, c.keptName)->ToDword(), 7u);
        }
    }
}

TEST(RegistryTreeTest, ReadsExportsWrittenElsewhere)
{
    const QByteArray text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
        "\"TileWallpaper\"=\"1\"\r\n"
        "\"WallpaperStyle\" = \"2\"\r\n"
        "@=dword:2A\r\n"
        "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
        "  17,18,19\r\n"
        "\"Multi\"=hex(7):41,00,00,00,00,00\r\n";
    RegistryTree tree;
    QStringList errors;
    ASSERT_TRUE(tree.Parse(text, "HKEY_CURRENT_USER", &errors)) << errors.join(' ').toStdString();
    const QString key = "Control Panel\\Desktop";
    EXPECT_EQ(tree.Value(key, "TileWallpaper")->ToString(), "1");
    EXPECT_EQ(tree.Value(key, "WallpaperStyle")->ToString(), "2");
    EXPECT_EQ(tree.Value(key, "")->ToDword(), 42u);
    EXPECT_EQ(tree.Value(key, "Long")->data.size(), 26);
    EXPECT_EQ(static_cast<unsigned char>(tree.Value(key, "Long")->data[25]), 0x19);
    EXPECT_EQ(tree.Value(key, "Multi")->type, 7u);

    // Written back and read again, nothing changes.
    RegistryTree again;
    ASSERT_TRUE(again.Parse(tree.ToText("HKEY_CURRENT_USER"), "HKEY_CURRENT_USER"));
    EXPECT_EQ(again, tree);
}

// A pid that no process has any more.
pid_t DeadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A process that writes the store over and over, killed with SIGKILL while its temporary file
// is there: the next process to read the store removes it, and the next write removes what
// another killed writer left, but never the temporary file of a writer that runs, whatever
// pid its name holds.
TEST_F(RegistryStoreTest, KilledWritersTemporariesGoAtTheNextStartAndWrite)
{
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int i = 0;; ++i) {
            if (!RegistryStore::SetValue(RegHive::CurrentUser, kKey, "big", RegValue::FromBinary(QByteArray(256 << 10, char(i)))))
                ::_exit(1);
        }
    }
    const QString writersTemporary = QStringLiteral("HKEY_CURRENT_USER.reg.tmp-");
    // A temporary with bytes in it: one its writer marked as its own when it made it.
    auto temporaryThere = [&] {
        const QStringList names = FilesInFolder(Folder()).filter(writersTemporary);
        return std::any_of(names.begin(), names.end(), [this](const QString& name) { return QFileInfo(Folder() + "/" + name).size() > 0; });
    };
    // Stopped while it writes its temporary file, after a first write, the writer dies with
    // the file in place.
    const QDeadlineTimer deadline(30000);
    bool killed = false;
    while (!killed && !deadline.hasExpired()) {
        int status = 0;
        ASSERT_EQ(::kill(writer, SIGSTOP), 0);
        ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended: " << status;
        killed = QFile::exists(HivePath()) && temporaryThere() && ::kill(writer, SIGKILL) == 0;
        if (!killed)
            ::kill(writer, SIGCONT);
    }
    int status = 0;
    ASSERT_TRUE(killed) << "the writer's temporary file was never seen";
    ASSERT_TRUE(lxtest::WaitForChild(writer, status, "killed while writing the store"));
    // A writer that runs holds its temporary file, as this test does now.
    std::string held = QFile::encodeName(HivePath()).toStdString() + ".tmp-XXXXXX";
    const lxtest::OpenFile writing(TemporaryFile::CreateNamed(held));
    ASSERT_TRUE(writing.Valid());
    const QString running = QFileInfo(QFile::decodeName(held.c_str())).fileName();

    const std::optional<RegValue> read = RegistryStore::QueryValue(RegHive::CurrentUser, kKey, "big");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data.size(), 256 << 10);
    EXPECT_EQ(FilesInFolder(Folder()).filter(".tmp-"), QStringList{running});

    // Another dead writer's temporary goes too; a file of such a name that no writer of ours
    // marked (a user's, an older writer's that may still run) stays.
    std::string otherDead = QFile::encodeName(HivePath()).toStdString() + ".tmp-" + std::to_string(DeadPid()) + "-XXXXXX";
    ::close(TemporaryFile::CreateNamed(otherDead));
    const QString unmarked = QStringLiteral("HKEY_CURRENT_USER.reg.tmp-%1-dead00").arg(DeadPid());
    lxtest::WriteFile((Folder() + "/" + unmarked).toStdString(), "d");
    ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "small", RegValue::FromDword(1)));
    QStringList left = FilesInFolder(Folder()).filter(".tmp-"), kept{running, unmarked};
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
}

// The .reg text of `count` sibling keys in random order, each with one value.
QByteArray ShuffledSiblingKeys(int count)
{
    std::vector<int> numbers(std::size_t(count), 0);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    QByteArray text = "Windows Registry Editor Version 5.00\n";
    for (int n : numbers)
        text += "\n[HKEY_CURRENT_USER\\Software\\Keys\\Entry " + QByteArray::number(n) + "]\n\"Value\"=dword:00000001\n";
    return text;
}

double ThreadProcessorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor time this thread takes to parse `text`: the least of three runs, so that what
// other processes do to the caches weighs little.
double ParseSeconds(const QByteArray& text)
{
    double least = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        RegistryTree tree;
        const double start = ThreadProcessorSeconds();
        EXPECT_TRUE(tree.Parse(text, QStringLiteral("HKEY_CURRENT_USER")));
        least = std::min(least, ThreadProcessorSeconds() - start);
    }
    return least;
}

// Reading a store costs in proportion to n log n of its keys, in whatever order they come:
// sixteen times the keys take about 22 times as long by that measure (caches make it up to 40
// on a busy machine), where the square of their number would take 256 times as long.
TEST(RegistryTreeTest, ReadingKeysInRandomOrderGrowsAsNLogN)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's own bookkeeping of each allocation hides the growth; the plain build checks it";
    constexpr int kKeys = 2500;
    const double few = ParseSeconds(ShuffledSiblingKeys(kKeys));
    const double many = ParseSeconds(ShuffledSiblingKeys(16 * kKeys));
    EXPECT_LT(many / few, 100.0) << kKeys << " keys: " << few << " s, " << 16 * kKeys << " keys: " << many << " s";
}

// Two processes write different values under the same key at the same time; the lock and
// the read-again before each change keep every one of them.
TEST_F(RegistryStoreTest, TwoProcessesLoseNothing)
{
    constexpr int kWrites = 500;
    ASSERT_TRUE(RegistryStore::CreateKey(RegHive::CurrentUser, kKey));
    int readyPipe[2];
    ASSERT_EQ(::pipe(readyPipe), 0);
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            char go;
            ::close(readyPipe[1]);
            if (::read(readyPipe[0], &go, 1) != 0)
                ::_exit(3);
            for (int i = 0; i < kWrites; ++i) {
                const QString name = QStringLiteral("p%1-%2").arg(p).arg(i);
                if (!RegistryStore::SetValue(RegHive::CurrentUser, kKey, name, RegValue::FromDword(DWORD(p * 100000 + i))))
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(readyPipe[0]);
    ::close(readyPipe[1]);   // both children start together
    for (pid_t child : children) {
        int status = 0;
        ASSERT_TRUE(lxtest::WaitForChild(child, status, "writing the store beside another"));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const RegistryTree fresh = ReadFileAgain();
    EXPECT_EQ(fresh.ValueNames(kKey).size(), 2 * kWrites);
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            const RegValue* v = fresh.Value(kKey, QStringLiteral("p%1-%2").arg(p).arg(i));
            ASSERT_NE(v, nullptr) << p << " " << i;
            EXPECT_EQ(v->ToDword(), DWORD(p * 100000 + i));
        }
    }
    EXPECT_TRUE(FilesInFolder(Folder()).filter(".tmp-").isEmpty());
}

} // namespace

namespace {

// A writer that runs where this process cannot see its pid (in another PID namespace, a
// container, on another machine sharing the folder) keeps its temporary file: a first read and
// a write from there leave it, and still remove what a dead writer left. The test is that
// writer; it runs again in a PID namespace of its own to read and write.
TEST_F(RegistryStoreTest, LiveWriterUnseenByPidKeepsItsTemporary)
{
    static const char kShared[] = "LUMRIX_TEST_SHARED_STORE";
    if (qEnvironmentVariableIsSet(kShared)) {
        const QString store = qEnvironmentVariable(kShared);
        qputenv("LUMRIX_CONFIG_DIR", QFile::encodeName(store));
        const QString live = qEnvironmentVariable("LUMRIX_TEST_LIVE_TEMPORARY");
        ASSERT_TRUE(FilesInFolder(store).contains(live)) << "the live writer's file is there before";
        ASSERT_EQ(::kill(pid_t(live.section(QLatin1Char('-'), 1, 1).toInt()), 0), -1) << "its pid is unseen here";
        EXPECT_FALSE(RegistryStore::QueryValue(RegHive::CurrentUser, kKey, "none"));
        ASSERT_TRUE(RegistryStore::SetValue(RegHive::CurrentUser, kKey, "set", RegValue::FromDword(7)));
        EXPECT_EQ(FilesInFolder(store).filter(".tmp-").join(' ').toStdString(), live.toStdString());
        return;
    }
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // Named as a writer that stamps its pid into the name would: a pid of this namespace.
    std::string held = QFile::encodeName(HivePath()).toStdString() + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    const lxtest::OpenFile writing(TemporaryFile::CreateNamed(held));
    ASSERT_TRUE(writing.Valid());
    std::string dead = QFile::encodeName(HivePath()).toStdString() + ".tmp-1-XXXXXX";
    ::close(TemporaryFile::CreateNamed(dead));
    qputenv(kShared, QFile::encodeName(Folder()));
    qputenv("LUMRIX_TEST_LIVE_TEMPORARY", QFile::encodeName(QFileInfo(QFile::decodeName(held.c_str())).fileName()));
    const lxtest::NamespaceRun run = lxtest::RunInOwnPidNamespace();
    qunsetenv(kShared);
    qunsetenv("LUMRIX_TEST_LIVE_TEMPORARY");
    if (run == lxtest::NamespaceRun::Unavailable)
        GTEST_SKIP() << "no PID namespaces";
}

} // namespace
