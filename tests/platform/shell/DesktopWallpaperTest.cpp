/*
 * Checks how CDesktopWallpaper sets and restores the desktop picture on each desktop that
 * XDG_CURRENT_DESKTOP names. A table of WallpaperCase values drives one parameterized test. Each
 * case sets the variable and primes lxtest::FakeDesktopPrograms with a pattern for failing calls
 * and an Xfce property list. It then calls Apply or Restore and compares the programs asked, in
 * order, and the kind of outcome. Two plain tests cover how the variable maps to a DesktopKind and
 * how Plasma's current picture is read from a configuration file that the test writes and removes
 * itself.
 */
#include "platform/shell/DesktopWallpaper.h"

#include "support/FakeDesktopPrograms.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace {

// The path holds a space, a semicolon and a tilde, so any splitting or shell parsing of it would
// show in the recorded calls as extra or changed arguments.
const QString kFile = QStringLiteral("/home/u/.local/share/my pics;rm -rf ~/lx_paper.bmp");
// kFile as a file URI with each space written as %20; the semicolon and tilde are left as they
// are. GNOME and Cinnamon expect this form, while MATE, Plasma and Xfce expect the plain path.
const QString kUri = QStringLiteral("file:///home/u/.local/share/my%20pics;rm%20-rf%20~/lx_paper.bmp");
// Expected calls are written as the program and its arguments joined by '|', so this prefix plus
// "key|value" is one whole gsettings call.
const QString kGnome = QStringLiteral("gsettings|set|org.gnome.desktop.background|");
const QString kXfconf = QStringLiteral("xfconf-query|-c|xfce4-desktop|");
// Xfce backdrop property roots, one per monitor; the fake lists properties under them and the code
// must find each monitor from that list.
const QString kMonitor0 = QStringLiteral("/backdrop/screen0/monitor0/workspace0");
const QString kMonitorHdmi = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0");
// A style value no real style uses; it makes the test call Restore instead of Apply.
constexpr int kRestore = -1;

// One row of the table: the desktop to pretend, what to do, how the fake programs should behave
// and what must come out.
struct WallpaperCase {
    const char* name;
    const char* desktop;       // $XDG_CURRENT_DESKTOP
    int style;                 // kRestore: restore instead
    QString failWhen;          // calls whose arguments hold this fail
    // Property names the fake xfconf-query prints for "-l"; only Xfce cases read them.
    QStringList xfceProperties;
    // The former Plasma picture handed to Restore; empty in every case that does not restore on
    // KDE.
    PlasmaPicture plasmaFormer;
    WallpaperOutcome::Kind outcome;
    QStringList calls;         // what the desktop's programs were asked, in order
};

// gtest calls this to print a parameter in failure messages; printing the name alone keeps
// messages short instead of dumping the struct's bytes.
void PrintTo(const WallpaperCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterized fixture with no state of its own; each run reads its case from GetParam.
class DesktopWallpaperTest : public ::testing::TestWithParam<WallpaperCase> {};

// Each desktop is told through its own program, the style passed and the path only ever one
// argument; a desktop that cannot be told, or refuses, is a failure with the reason.
TEST_P(DesktopWallpaperTest, TellsTheDesktop)
{
    const WallpaperCase& c = GetParam();
    lxtest::FakeDesktopPrograms programs;
    // The fake records each call and refuses any call whose joined arguments contain failWhen; an
    // empty pattern is used where no call should fail.
    programs.FailWhen(c.failWhen);
    programs.XfceProperties(c.xfceProperties);
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", c.desktop);

    // Restore needs only the former Plasma picture, while Apply always gets the same odd path, so
    // the expected calls can be written out in the table.
    const WallpaperOutcome outcome =
        c.style == kRestore ? CDesktopWallpaper::Restore(c.plasmaFormer) : CDesktopWallpaper::Apply(kFile, c.style);
    qputenv("XDG_CURRENT_DESKTOP", saved);

    EXPECT_EQ(programs.Calls(), c.calls);
    EXPECT_EQ(outcome.kind, c.outcome);
    // Only refused calls carry a command and an output to check; an Unsupported result or a Failed
    // result that ran no failing call has neither.
    if (c.outcome == WallpaperOutcome::Failed && !c.failWhen.isEmpty()) {
        // The pattern is compared with its '|' separators removed. For example, "picture-uri|"
        // becomes "picture-uri", which must appear in the reported command text.
        EXPECT_TRUE(outcome.command.contains(QString(c.failWhen).remove('|'))) << outcome.command.toStdString();
        EXPECT_EQ(outcome.output, "refused");
    }
}

// Xfce monitors are found from their ".../last-image" properties. Here monitor0 and HDMI-1 each
// get an image-style and a last-image call, while monitor0's own image-style entry and
// "/desktop-icons/style" add no monitor.
const QStringList kTwoMonitors{kMonitor0 + "/last-image", kMonitor0 + "/image-style", kMonitorHdmi + "/last-image",
                               "/desktop-icons/style"};

// Cases to trace. The GNOME pattern "picture-uri|" matches the picture-uri call but not
// "picture-uri-dark|...", so that run stops after two calls and fails. A refused dark key alone
// still ends Done. An unknown style 7 falls back to "stretched". Plasma retries without
// "--fill-mode" when that call is refused. Xfce writes style 1 for centre and 2 for tile on every
// monitor, and fails after "-l" when no backdrop is listed. LXQt, an empty desktop and a Plasma
// restore with nothing stored are Unsupported and run no program.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopWallpaperTest,
    ::testing::Values(
        WallpaperCase{"GnomeTile", "ubuntu:GNOME", WALLPAPER_TILE, {}, {}, {}, WallpaperOutcome::Done,
                      {kGnome + "picture-options|wallpaper", kGnome + "picture-uri|" + kUri,
                       kGnome + "picture-uri-dark|" + kUri}},
        WallpaperCase{"GnomeUnknownStyleStretches", "GNOME", 7, {}, {}, {}, WallpaperOutcome::Done,
                      {kGnome + "picture-options|stretched", kGnome + "picture-uri|" + kUri,
                       kGnome + "picture-uri-dark|" + kUri}},
        WallpaperCase{"GnomeWithoutDarkKey", "GNOME", WALLPAPER_CENTER, "picture-uri-dark", {}, {},
                      WallpaperOutcome::Done,
                      {kGnome + "picture-options|centered", kGnome + "picture-uri|" + kUri,
                       kGnome + "picture-uri-dark|" + kUri}},
        WallpaperCase{"GnomeRefusesPicture", "GNOME", WALLPAPER_CENTER, "picture-uri|", {}, {},
                      WallpaperOutcome::Failed, {kGnome + "picture-options|centered", kGnome + "picture-uri|" + kUri}},
        WallpaperCase{"CinnamonStretch", "X-Cinnamon", WALLPAPER_STRETCH, {}, {}, {}, WallpaperOutcome::Done,
                      {"gsettings|set|org.cinnamon.desktop.background|picture-options|stretched",
                       "gsettings|set|org.cinnamon.desktop.background|picture-uri|" + kUri}},
        WallpaperCase{"MateCentre", "MATE", WALLPAPER_CENTER, {}, {}, {}, WallpaperOutcome::Done,
                      {"gsettings|set|org.mate.background|picture-options|centered",
                       "gsettings|set|org.mate.background|picture-filename|" + kFile}},
        WallpaperCase{"PlasmaTile", "KDE", WALLPAPER_TILE, {}, {}, {}, WallpaperOutcome::Done,
                      {"plasma-apply-wallpaperimage|--fill-mode|tile|" + kFile}},
        WallpaperCase{"OlderPlasmaWithoutFillMode", "KDE", WALLPAPER_CENTER, "--fill-mode", {}, {},
                      WallpaperOutcome::Done,
                      {"plasma-apply-wallpaperimage|--fill-mode|pad|" + kFile, "plasma-apply-wallpaperimage|" + kFile}},
        WallpaperCase{"XfceEveryMonitor", "XFCE", WALLPAPER_CENTER, {}, kTwoMonitors, {}, WallpaperOutcome::Done,
                      {kXfconf + "-l", kXfconf + "-p|" + kMonitor0 + "/image-style|-n|-t|int|-s|1",
                       kXfconf + "-p|" + kMonitor0 + "/last-image|-n|-t|string|-s|" + kFile,
                       kXfconf + "-p|" + kMonitorHdmi + "/image-style|-n|-t|int|-s|1",
                       kXfconf + "-p|" + kMonitorHdmi + "/last-image|-n|-t|string|-s|" + kFile}},
        WallpaperCase{"XfceTileStyle", "XFCE", WALLPAPER_TILE, {}, {kMonitor0 + "/last-image"}, {},
                      WallpaperOutcome::Done,
                      {kXfconf + "-l", kXfconf + "-p|" + kMonitor0 + "/image-style|-n|-t|int|-s|2",
                       kXfconf + "-p|" + kMonitor0 + "/last-image|-n|-t|string|-s|" + kFile}},
        WallpaperCase{"XfceWithoutBackdrops", "XFCE", WALLPAPER_TILE, {}, {"/desktop-icons/style"}, {},
                      WallpaperOutcome::Failed, {kXfconf + "-l"}},
        WallpaperCase{"OtherDesktopSaysSo", "LXQt", WALLPAPER_TILE, {}, {}, {}, WallpaperOutcome::Unsupported, {}},
        WallpaperCase{"GnomeRestore", "GNOME", kRestore, {}, {}, {}, WallpaperOutcome::Done,
                      {"gsettings|reset|org.gnome.desktop.background|picture-options",
                       "gsettings|reset|org.gnome.desktop.background|picture-uri",
                       "gsettings|reset|org.gnome.desktop.background|picture-uri-dark"}},
        WallpaperCase{"XfceRestore", "XFCE", kRestore, {}, {kMonitorHdmi + "/last-image"}, {}, WallpaperOutcome::Done,
                      {kXfconf + "-l", kXfconf + "-p|" + kMonitorHdmi + "/image-style|-r",
                       kXfconf + "-p|" + kMonitorHdmi + "/last-image|-r"}},
        WallpaperCase{"PlasmaRestoresFormerPicture", "KDE", kRestore, {}, {}, {"/usr/share/wallpapers/old.png", "preserveAspectCrop"},
                      WallpaperOutcome::Done,
                      {"plasma-apply-wallpaperimage|--fill-mode|preserveAspectCrop|/usr/share/wallpapers/old.png"}},
        WallpaperCase{"PlasmaWithNothingToRestore", "KDE", kRestore, {}, {}, {}, WallpaperOutcome::Unsupported, {}},
        WallpaperCase{"OtherDesktopRestore", "", kRestore, {}, {}, {}, WallpaperOutcome::Unsupported, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// "ubuntu:GNOME" shows that a colon-separated list still finds GNOME. An unknown name or an empty
// variable maps to Other.
TEST(DesktopWallpaperSessionTest, DesktopFromTheSession)
{
    const struct {
        const char* value;
        DesktopKind desktop;
    } cases[] = {{"ubuntu:GNOME", DesktopKind::Gnome}, {"X-Cinnamon", DesktopKind::Cinnamon},
                 {"MATE", DesktopKind::Mate},          {"KDE", DesktopKind::Kde},
                 {"XFCE", DesktopKind::Xfce},          {"LXQt", DesktopKind::Other},
                 {"", DesktopKind::Other}};
    // Saved and restored around the loop, as in the parameterized test.
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    for (const auto& c : cases) {
        qputenv("XDG_CURRENT_DESKTOP", c.value);
        EXPECT_EQ(CDesktopWallpaper::CurrentDesktop(), c.desktop) << c.value;
    }
    qputenv("XDG_CURRENT_DESKTOP", saved);
}

// Plasma's picture is read from its desktop configuration: the first image group's picture
// and fill mode, the mode Plasma uses by default when none is stored.
TEST(DesktopWallpaperSessionTest, PlasmaCurrentPicture)
{
    // The file Plasma keeps its desktop containments in, under the generic writable configuration
    // folder; PlasmaCurrentPicture reads it from there.
    const std::string path = (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                              + "/plasma-org.kde.plasma.desktop-appletsrc")
                                 .toStdString();
    // Each case is one whole file text with the picture and fill mode it must yield.
    const struct {
        const char* name;
        const char* text;
        const char* file;
        const char* fillMode;
    } cases[] = {
        {"UrlAndMode",
         "[Containments][1]\nplugin=org.kde.desktopcontainment\n\n[Containments][1][Wallpaper][org.kde.image][General]\n"
         "FillMode=6\nImage=file:///home/u/Pictures/sea%20side.jpg\n\n"
         "[Containments][2][Wallpaper][org.kde.image][General]\nImage=file:///second.png\n",
         "/home/u/Pictures/sea side.jpg", "pad"},
        {"PlainPathDefaultMode", "[Containments][7][Wallpaper][org.kde.image][General]\nImage=/usr/share/wallpapers/Next/\n",
         "/usr/share/wallpapers/Next/", "preserveAspectCrop"},
        {"NoImage", "[Containments][1][General]\nImage=file:///not/a/wallpaper.png\n", "", ""},
    };
    // Traces. In UrlAndMode the first image group wins over containment 2, its URL is decoded to
    // "sea side.jpg" and FillMode=6 gives "pad". PlainPathDefaultMode keeps a plain path as it is
    // and, with no FillMode, gets "preserveAspectCrop". NoImage has an Image key outside any
    // Wallpaper/org.kde.image group, so nothing is found and both fields stay empty.
    for (const auto& c : cases) {
        lxtest::WriteFile(path, c.text);
        const PlasmaPicture picture = CDesktopWallpaper::PlasmaCurrentPicture();
        EXPECT_EQ(picture.file, c.file) << c.name;
        EXPECT_EQ(picture.fillMode, c.fillMode) << c.name;
    }
    // With the file gone, the reader must give an empty picture rather than keep the last one
    // read.
    std::filesystem::remove(path);
    EXPECT_TRUE(CDesktopWallpaper::PlasmaCurrentPicture().file.isEmpty());
}

} // namespace
