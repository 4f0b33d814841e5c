#pragma once
// Hands a wallpaper picture to the desktop's own background setting. The desktop is told
// through its settings programs (gsettings for the GNOME family, plasma-apply-wallpaperimage
// for KDE Plasma), each started directly with its arguments, never through a shell, so a path
// is only ever an argument. Other desktops have no setting to hand it to: the stored picture
// is the whole record there.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum class DesktopKind { Gnome, Cinnamon, Mate, Kde, Other };

// One program start: the program's name and its arguments.
struct DesktopCommand {
    QString program;
    QStringList arguments;
    // Whether the step's failure makes the whole change fail; a key that only newer versions
    // of the desktop know is set on a best-effort basis.
    bool required = true;

    friend bool operator==(const DesktopCommand&, const DesktopCommand&) = default;
};

// Wallpaper styles: 0 tile, 1 centre, 2 (and anything else) stretch.
enum WallpaperStyle { WALLPAPER_TILE = 0, WALLPAPER_CENTER = 1, WALLPAPER_STRETCH = 2 };

class CDesktopWallpaper {
public:
    CDesktopWallpaper() = delete;

    // Starts the program and waits for it; true when it ran and exited with status 0.
    using Runner = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The desktop this session runs, from $XDG_CURRENT_DESKTOP.
    static DesktopKind CurrentDesktop();

    // The commands that show `file` with the style, or that go back to the desktop's own
    // default; none when the desktop has no setting for it.
    static QList<DesktopCommand> SetCommands(DesktopKind desktop, const QString& file, int style);
    static QList<DesktopCommand> RestoreCommands(DesktopKind desktop);

    // Runs the commands for the current desktop in order, stopping at a required one that
    // fails; true when every required one succeeded (so also when there are none).
    static bool Apply(const QString& file, int style);
    static bool Restore();

    // The runner Apply and Restore use; an empty one goes back to starting real programs.
    static void SetRunner(Runner runner);

private:
    static bool Run(const QList<DesktopCommand>& commands);
};
