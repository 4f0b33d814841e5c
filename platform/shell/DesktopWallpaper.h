#pragma once
// Hands a wallpaper picture to the desktop's own background setting. The desktop is told
// through its settings programs (gsettings for the GNOME family, plasma-apply-wallpaperimage
// for KDE Plasma, xfconf-query for XFCE), each started directly with its arguments, never
// through a shell, so a path is only ever an argument. Other desktops have no setting we can
// hand it to, and saying so is part of the outcome.

#include <QList>
#include <QString>
#include <QStringList>

enum class DesktopKind { Gnome, Cinnamon, Mate, Kde, Xfce, Other };

// Wallpaper styles: 0 tile, 1 centre, 2 (and anything else) stretch.
enum WallpaperStyle { WALLPAPER_TILE = 0, WALLPAPER_CENTER = 1, WALLPAPER_STRETCH = 2 };

// A picture as Plasma keeps it: the file and its fill mode ("pad", "tile", ...).
struct PlasmaPicture {
    QString file;
    QString fillMode;
};

struct WallpaperOutcome {
    enum Kind { Done, Unsupported, Failed };
    Kind kind = Done;
    QString command;   // the command line that failed
    QString output;    // what it said about it

    bool ok() const { return kind == Done; }
};

class CDesktopWallpaper {
public:
    CDesktopWallpaper() = delete;

    // The desktop this session runs, from $XDG_CURRENT_DESKTOP.
    static DesktopKind CurrentDesktop();

    // Shows `file` with the style on the current desktop.
    static WallpaperOutcome Apply(const QString& file, int style);
    // Goes back to the desktop's own default picture; Plasma has no such command and gets the
    // picture it showed before, as PlasmaCurrentPicture told it (none: nothing to go back to).
    static WallpaperOutcome Restore(const PlasmaPicture& plasmaFormer);

    // The picture Plasma shows now, from its desktop configuration; empty file when unknown.
    static PlasmaPicture PlasmaCurrentPicture();
};
