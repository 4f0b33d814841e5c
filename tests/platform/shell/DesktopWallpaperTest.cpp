#include "platform/shell/DesktopWallpaper.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

void PrintTo(const DesktopCommand& command, std::ostream* os)
{
    *os << command.program.toStdString() << " " << command.arguments.join(" | ").toStdString()
        << (command.required ? "" : " (best effort)");
}

namespace {

const QString kFile = QStringLiteral("/home/u/.local/share/my pics;rm -rf ~/lx_paper.bmp");
const QString kUri = QStringLiteral("file:///home/u/.local/share/my%20pics;rm%20-rf%20~/lx_paper.bmp");

DesktopCommand Gs(const QString& verb, const QString& schema, const QString& key, const QString& value = {},
                  bool required = true)
{
    QStringList arguments{verb, schema, key};
    if (!value.isNull())
        arguments << value;
    return {"gsettings", arguments, required};
}

struct SetCase {
    DesktopKind desktop;
    int style;
    QList<DesktopCommand> commands;
};

// Each desktop gets its own setting, the path only ever as one argument.
TEST(DesktopWallpaperTest, CommandsPerDesktopAndStyle)
{
    const QString gnome = "org.gnome.desktop.background";
    const SetCase cases[] = {
        {DesktopKind::Gnome, WALLPAPER_TILE,
         {Gs("set", gnome, "picture-options", "wallpaper"), Gs("set", gnome, "picture-uri", kUri),
          Gs("set", gnome, "picture-uri-dark", kUri, false)}},
        {DesktopKind::Gnome, WALLPAPER_CENTER,
         {Gs("set", gnome, "picture-options", "centered"), Gs("set", gnome, "picture-uri", kUri),
          Gs("set", gnome, "picture-uri-dark", kUri, false)}},
        {DesktopKind::Gnome, 7,
         {Gs("set", gnome, "picture-options", "stretched"), Gs("set", gnome, "picture-uri", kUri),
          Gs("set", gnome, "picture-uri-dark", kUri, false)}},
        {DesktopKind::Cinnamon, WALLPAPER_STRETCH,
         {Gs("set", "org.cinnamon.desktop.background", "picture-options", "stretched"),
          Gs("set", "org.cinnamon.desktop.background", "picture-uri", kUri)}},
        {DesktopKind::Mate, WALLPAPER_CENTER,
         {Gs("set", "org.mate.background", "picture-options", "centered"),
          Gs("set", "org.mate.background", "picture-filename", kFile)}},
        {DesktopKind::Kde, WALLPAPER_TILE, {{"plasma-apply-wallpaperimage", {kFile}, true}}},
        {DesktopKind::Other, WALLPAPER_TILE, {}},
    };
    for (const SetCase& c : cases)
        EXPECT_EQ(CDesktopWallpaper::SetCommands(c.desktop, kFile, c.style), c.commands)
            << static_cast<int>(c.desktop) << " style " << c.style;

    EXPECT_EQ(CDesktopWallpaper::RestoreCommands(DesktopKind::Gnome),
              (QList<DesktopCommand>{Gs("reset", gnome, "picture-options"), Gs("reset", gnome, "picture-uri"),
                                     Gs("reset", gnome, "picture-uri-dark", {}, false)}));
    EXPECT_TRUE(CDesktopWallpaper::RestoreCommands(DesktopKind::Other).isEmpty());
}

TEST(DesktopWallpaperTest, DesktopFromTheSession)
{
    const struct {
        const char* value;
        DesktopKind desktop;
    } cases[] = {{"ubuntu:GNOME", DesktopKind::Gnome}, {"X-Cinnamon", DesktopKind::Cinnamon},
                 {"MATE", DesktopKind::Mate},          {"KDE", DesktopKind::Kde},
                 {"XFCE", DesktopKind::Other},         {"", DesktopKind::Other}};
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    for (const auto& c : cases) {
        qputenv("XDG_CURRENT_DESKTOP", c.value);
        EXPECT_EQ(CDesktopWallpaper::CurrentDesktop(), c.desktop) << c.value;
    }
    qputenv("XDG_CURRENT_DESKTOP", saved);
}

// A required step that fails ends the change as a failure; a best-effort one does not.
TEST(DesktopWallpaperTest, RunnerOutcome)
{
    const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    const struct {
        QString failingKey;
        bool result;
        int started;
    } cases[] = {{"", true, 3}, {"picture-uri-dark", true, 3}, {"picture-options", false, 1}, {"picture-uri", false, 2}};
    for (const auto& c : cases) {
        QList<QStringList> started;
        CDesktopWallpaper::SetRunner([&](const QString& program, const QStringList& arguments) {
            EXPECT_EQ(program, "gsettings");
            started << arguments;
            return arguments.value(2) != c.failingKey;
        });
        EXPECT_EQ(CDesktopWallpaper::Apply(kFile, WALLPAPER_CENTER), c.result) << c.failingKey.toStdString();
        EXPECT_EQ(started.size(), c.started) << c.failingKey.toStdString();
    }
    CDesktopWallpaper::SetRunner({});
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    EXPECT_FALSE(CDesktopWallpaper::Restore());
    qputenv("XDG_CURRENT_DESKTOP", saved);
}

} // namespace
