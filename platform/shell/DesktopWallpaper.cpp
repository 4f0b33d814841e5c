/*
 * Sets or resets the desktop background by starting the desktop's own settings program with an
 * argument list and checking how it exits. Apply and Restore first read the desktop through
 * CurrentDesktop. They then build a list of DesktopCommand values for it and hand the list to Run,
 * which starts each one through RunProgram and stops at the first required step that fails. XFCE
 * needs one extra program start beforehand, to list its backdrops, because its commands are made
 * per backdrop. PlasmaCurrentPicture reads Plasma's configuration file, so a caller can keep the
 * former picture and later pass it to Restore.
 */
#include "platform/shell/DesktopWallpaper.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

namespace {

// The limit applies separately to starting and to finishing, so one program start can take up to
// about twice this before it is given up.
constexpr int kProgramTimeoutMs = 10000;

// One program start. A step that is not required is set on a best-effort basis (a key only
// newer versions of the desktop know); a fallback is tried when the step fails (an option only
// newer versions take).
struct DesktopCommand {
    QString program;
    QStringList arguments;
    // A failed step with required false neither stops Run nor changes its outcome.
    bool required = true;
    QStringList fallbackArguments;
};

// ok is true only for a normal exit with code 0. output is then standard output; otherwise it is
// standard error or Qt's error text.
struct RunResult {
    bool ok = false;
    QString output;
};

// Blocks the calling thread until the program ends or a timeout passes.
RunResult RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kProgramTimeoutMs))
        return {false, process.errorString()};
    // A program still running after the timeout is killed and waited for, so no child is left
    // running, and the start counts as failed.
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {false, process.errorString()};
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Trimmed so that a trailing newline does not end up in the outcome.
    return {ok, QString::fromLocal8Bit(ok ? process.readAllStandardOutput() : process.readAllStandardError()).trimmed()};
}

QString CommandLine(const QString& program, const QStringList& arguments)
{
    // Only for the outcome's message: arguments are joined with spaces and not quoted, so
    // "gsettings" with {"get", "s", "k"} gives "gsettings get s k".
    return QStringList{program, arguments.join(QLatin1Char(' '))}.join(QLatin1Char(' '));
}

// An empty list gives Done. Each step runs at most twice: first with its arguments, then with its
// fallback when it has one and the first try failed.
WallpaperOutcome Run(const QList<DesktopCommand>& commands)
{
    for (const DesktopCommand& command : commands) {
        RunResult result = RunProgram(command.program, command.arguments);
        if (!result.ok && !command.fallbackArguments.isEmpty())
            result = RunProgram(command.program, command.fallbackArguments);
        // The reported command line is the first arguments' even when the fallback ran; the output
        // is from the last try.
        if (!result.ok && command.required)
            return {WallpaperOutcome::Failed, CommandLine(command.program, command.arguments), result.output};
    }
    return {};
}

// The GNOME family's picture-options for the styles.
QString PictureOption(int style)
{
    // WALLPAPER_STRETCH and any value other than tile or centre give stretched, as in the other
    // style maps.
    switch (style) {
    case WALLPAPER_TILE: return QStringLiteral("wallpaper");
    case WALLPAPER_CENTER: return QStringLiteral("centered");
    default: return QStringLiteral("stretched");
    }
}

// Plasma's fill modes, by the number its configuration stores.
const QStringList kPlasmaFillModes{QStringLiteral("stretch"), QStringLiteral("preserveAspectFit"),
                                   QStringLiteral("preserveAspectCrop"), QStringLiteral("tile"),
                                   QStringLiteral("tileVertically"), QStringLiteral("tileHorizontally"),
                                   QStringLiteral("pad")};

QString PlasmaFillMode(int style)
{
    switch (style) {
    case WALLPAPER_TILE: return QStringLiteral("tile");
    case WALLPAPER_CENTER: return QStringLiteral("pad");
    default: return QStringLiteral("stretch");
    }
}

// XFCE's image-style values: 1 centred, 2 tiled, 3 stretched.
QString XfceImageStyle(int style)
{
    switch (style) {
    case WALLPAPER_TILE: return QStringLiteral("2");
    case WALLPAPER_CENTER: return QStringLiteral("1");
    default: return QStringLiteral("3");
    }
}

DesktopCommand Gsettings(const QString& verb, const QString& schema, const QString& key, const QString& value = {},
                         bool required = true)
{
    // Only "set" takes a value; for "reset" the value is left out, so gsettings gets just the
    // schema and key.
    QStringList arguments{verb, schema, key};
    if (verb == QLatin1String("set"))
        arguments << value;
    return {QStringLiteral("gsettings"), arguments, required, {}};
}

// Meant for the three GNOME-family kinds; any other kind gets an empty schema.
QString Schema(DesktopKind desktop)
{
    switch (desktop) {
    case DesktopKind::Gnome: return QStringLiteral("org.gnome.desktop.background");
    case DesktopKind::Cinnamon: return QStringLiteral("org.cinnamon.desktop.background");
    case DesktopKind::Mate: return QStringLiteral("org.mate.background");
    default: return QString();
    }
}

// The key that holds the picture: a URI, or a plain path on MATE.
QString PictureKey(DesktopKind desktop)
{
    return desktop == DesktopKind::Mate ? QStringLiteral("picture-filename") : QStringLiteral("picture-uri");
}

QList<DesktopCommand> GnomeFamilyCommands(DesktopKind desktop, const QString& file, int style)
{
    const QString schema = Schema(desktop);
    const QString set = QStringLiteral("set");
    const QString picture = desktop == DesktopKind::Mate ? file : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    // Both of these steps are required, so a desktop that rejects either one makes the outcome
    // Failed.
    QList<DesktopCommand> commands{Gsettings(set, schema, QStringLiteral("picture-options"), PictureOption(style)),
                                   Gsettings(set, schema, PictureKey(desktop), picture)};
    // Only GNOME 42 and later know the dark-style key.
    if (desktop == DesktopKind::Gnome)
        commands << Gsettings(set, schema, QStringLiteral("picture-uri-dark"), picture, false);
    return commands;
}

QList<DesktopCommand> GnomeFamilyResetCommands(DesktopKind desktop)
{
    const QString schema = Schema(desktop);
    const QString reset = QStringLiteral("reset");
    QList<DesktopCommand> commands{Gsettings(reset, schema, QStringLiteral("picture-options")),
                                   Gsettings(reset, schema, PictureKey(desktop))};
    // Resetting the dark key is best-effort too, for the same reason as when it is set.
    if (desktop == DesktopKind::Gnome)
        commands << Gsettings(reset, schema, QStringLiteral("picture-uri-dark"), {}, false);
    return commands;
}

// Plasma before 6.2 has no --fill-mode: the picture is still set there, in the style the
// desktop already uses.
DesktopCommand PlasmaCommand(const QString& file, const QString& fillMode)
{
    // The fallback is the file alone, without --fill-mode; Run tries it only when the call with
    // the fill mode fails.
    return {QStringLiteral("plasma-apply-wallpaperimage"), {QStringLiteral("--fill-mode"), fillMode, file}, true, {file}};
}

const QString kXfconf = QStringLiteral("xfconf-query");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");
const QString kLastImage = QStringLiteral("/last-image");

// XFCE keeps a backdrop per monitor and workspace; each one's "last-image" is the picture.
WallpaperOutcome XfceBackdrops(QStringList* backdrops)
{
    // -l lists every property of the channel, one property path per line.
    const QStringList list{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-l")};
    const RunResult result = RunProgram(kXfconf, list);
    if (!result.ok)
        return {WallpaperOutcome::Failed, CommandLine(kXfconf, list), result.output};
    // For example "/backdrop/screen0/monitor0/workspace0/last-image" gives the backdrop
    // "/backdrop/screen0/monitor0/workspace0".
    for (const QString& property : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (property.trimmed().endsWith(kLastImage))
            *backdrops << property.trimmed().chopped(kLastImage.size());
    }
    // A channel with no last-image property is Failed with an empty output, since there is no
    // backdrop to set.
    if (backdrops->isEmpty())
        return {WallpaperOutcome::Failed, CommandLine(kXfconf, list), QString()};
    return {};
}

DesktopCommand Xfconf(const QString& property, const QStringList& change)
{
    // The change arguments follow the fixed "-c channel -p property" prefix.
    return {kXfconf, QStringList{QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), property} + change, true, {}};
}

QList<DesktopCommand> XfceCommands(const QStringList& backdrops, const QString& file, int style)
{
    QList<DesktopCommand> commands;
    for (const QString& backdrop : backdrops) {
        // -n creates the property when it does not exist yet, which requires the type given by -t;
        // -s gives the value. Each backdrop gets its style before its picture.
        commands << Xfconf(backdrop + QStringLiteral("/image-style"),
                           {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                            XfceImageStyle(style)})
                 << Xfconf(backdrop + kLastImage,
                           {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), file});
    }
    return commands;
}

QList<DesktopCommand> XfceResetCommands(const QStringList& backdrops)
{
    QList<DesktopCommand> commands;
    for (const QString& backdrop : backdrops)
        commands << Xfconf(backdrop + QStringLiteral("/image-style"), {QStringLiteral("-r")})
                 << Xfconf(backdrop + kLastImage, {QStringLiteral("-r")});
    return commands;
}

WallpaperOutcome RunOnXfce(const std::function<QList<DesktopCommand>(const QStringList&)>& commands)
{
    QStringList backdrops;
    const WallpaperOutcome listed = XfceBackdrops(&backdrops);
    // A failed listing is returned as it is; the commands are built only from a successful
    // listing.
    return listed.ok() ? Run(commands(backdrops)) : listed;
}

} // namespace

DesktopKind CDesktopWallpaper::CurrentDesktop()
{
    // A colon-separated list, most specific first ("ubuntu:GNOME").
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'));
    // The first name that matches wins, so the order in the variable decides when several known
    // desktops are listed.
    for (const QString& name : names) {
        if (name == QLatin1String("X-CINNAMON") || name == QLatin1String("CINNAMON"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("MATE"))
            return DesktopKind::Mate;
        if (name == QLatin1String("KDE"))
            return DesktopKind::Kde;
        if (name == QLatin1String("XFCE"))
            return DesktopKind::Xfce;
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") || name == QLatin1String("BUDGIE"))
            return DesktopKind::Gnome;
    }
    return DesktopKind::Other;
}

WallpaperOutcome CDesktopWallpaper::Apply(const QString& file, int style)
{
    const DesktopKind desktop = CurrentDesktop();
    switch (desktop) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate: return Run(GnomeFamilyCommands(desktop, file, style));
    case DesktopKind::Kde: return Run({PlasmaCommand(file, PlasmaFillMode(style))});
    case DesktopKind::Xfce:
        // The lambda captures file and style by reference; RunOnXfce calls it before Apply
        // returns.
        return RunOnXfce([&](const QStringList& backdrops) { return XfceCommands(backdrops, file, style); });
    case DesktopKind::Other: break;
    }
    // Other desktops get Unsupported with an empty command and output.
    return {WallpaperOutcome::Unsupported, {}, {}};
}

WallpaperOutcome CDesktopWallpaper::Restore(const PlasmaPicture& plasmaFormer)
{
    const DesktopKind desktop = CurrentDesktop();
    switch (desktop) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate: return Run(GnomeFamilyResetCommands(desktop));
    case DesktopKind::Kde:
        // Plasma has no reset, so without a remembered picture there is nothing to apply and the
        // outcome is Unsupported.
        if (plasmaFormer.file.isEmpty())
            return {WallpaperOutcome::Unsupported, {}, {}};
        return Run({PlasmaCommand(plasmaFormer.file, plasmaFormer.fillMode)});
    // XfceResetCommands needs only the backdrops, so it is passed directly as the command builder.
    case DesktopKind::Xfce: return RunOnXfce(XfceResetCommands);
    case DesktopKind::Other: break;
    }
    return {WallpaperOutcome::Unsupported, {}, {}};
}

PlasmaPicture CDesktopWallpaper::PlasmaCurrentPicture()
{
    // Plasma's desktop applet configuration in the user's config folder.
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    // A missing or unreadable file gives an empty picture, which Restore treats as nothing to go
    // back to.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first desktop's image settings: "[Containments][N][Wallpaper][org.kde.image][General]".
    bool inImageGroup = false;
    // The fill mode starts as preserveAspectCrop (index 2) and stays so when the group has no
    // FillMode line.
    PlasmaPicture picture{QString(), kPlasmaFillModes.value(2)};
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Scanning stops at the first group header after an image group that gave a file, so
            // the first such group wins. An image group without an Image line lets the scan go on.
            if (inImageGroup && !picture.file.isEmpty())
                break;
            // Only the header's ending is compared; the containment number before it is not
            // checked.
            inImageGroup = line.endsWith(QLatin1String("[Wallpaper][org.kde.image][General]"));
            continue;
        }
        if (!inImageGroup)
            continue;
        if (line.startsWith(QLatin1String("Image="))) {
            const QString value = line.mid(6);
            const QUrl url(value);
            picture.file = url.isLocalFile() ? url.toLocalFile() : value;
        } else if (line.startsWith(QLatin1String("FillMode="))) {
            // A value outside 0..6 keeps the fill mode found so far; text that is not a number
            // reads as 0, which is stretch.
            picture.fillMode = kPlasmaFillModes.value(line.mid(9).toInt(), picture.fillMode);
        }
    }
    // A fill mode found without an Image line is dropped with it, and the result is empty.
    return picture.file.isEmpty() ? PlasmaPicture{} : picture;
}
