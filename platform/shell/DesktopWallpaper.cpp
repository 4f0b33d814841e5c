#include "platform/shell/DesktopWallpaper.h"

#include <QProcess>
#include <QUrl>

namespace {

constexpr int kProgramTimeoutMs = 10000;

bool RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

CDesktopWallpaper::Runner& CurrentRunner()
{
    static CDesktopWallpaper::Runner runner;
    return runner;
}

// The GNOME family's picture-options for the styles.
QString PictureOption(int style)
{
    switch (style) {
    case WALLPAPER_TILE: return QStringLiteral("wallpaper");
    case WALLPAPER_CENTER: return QStringLiteral("centered");
    default: return QStringLiteral("stretched");
    }
}

DesktopCommand Gsettings(const QString& verb, const QString& schema, const QString& key, const QString& value = {},
                         bool required = true)
{
    QStringList arguments{verb, schema, key};
    if (verb == QLatin1String("set"))
        arguments << value;
    return {QStringLiteral("gsettings"), arguments, required};
}

QString Schema(DesktopKind desktop)
{
    switch (desktop) {
    case DesktopKind::Gnome: return QStringLiteral("org.gnome.desktop.background");
    case DesktopKind::Cinnamon: return QStringLiteral("org.cinnamon.desktop.background");
    case DesktopKind::Mate: return QStringLiteral("org.mate.background");
    default: return QString();
    }
}

} // namespace

DesktopKind CDesktopWallpaper::CurrentDesktop()
{
    // A colon-separated list, most specific first ("ubuntu:GNOME").
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'));
    for (const QString& name : names) {
        if (name == QLatin1String("X-CINNAMON") || name == QLatin1String("CINNAMON"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("MATE"))
            return DesktopKind::Mate;
        if (name == QLatin1String("KDE"))
            return DesktopKind::Kde;
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") || name == QLatin1String("BUDGIE"))
            return DesktopKind::Gnome;
    }
    return DesktopKind::Other;
}

QList<DesktopCommand> CDesktopWallpaper::SetCommands(DesktopKind desktop, const QString& file, int style)
{
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const QString schema = Schema(desktop);
    const QString set = QStringLiteral("set");
    switch (desktop) {
    case DesktopKind::Gnome:
        return {Gsettings(set, schema, QStringLiteral("picture-options"), PictureOption(style)),
                Gsettings(set, schema, QStringLiteral("picture-uri"), uri),
                // Only GNOME 42 and later know the dark-style key.
                Gsettings(set, schema, QStringLiteral("picture-uri-dark"), uri, false)};
    case DesktopKind::Cinnamon:
        return {Gsettings(set, schema, QStringLiteral("picture-options"), PictureOption(style)),
                Gsettings(set, schema, QStringLiteral("picture-uri"), uri)};
    case DesktopKind::Mate:
        return {Gsettings(set, schema, QStringLiteral("picture-options"), PictureOption(style)),
                Gsettings(set, schema, QStringLiteral("picture-filename"), file)};
    case DesktopKind::Kde:
        return {{QStringLiteral("plasma-apply-wallpaperimage"), {file}, true}};
    case DesktopKind::Other: break;
    }
    return {};
}

QList<DesktopCommand> CDesktopWallpaper::RestoreCommands(DesktopKind desktop)
{
    const QString schema = Schema(desktop);
    const QString reset = QStringLiteral("reset");
    switch (desktop) {
    case DesktopKind::Gnome:
        return {Gsettings(reset, schema, QStringLiteral("picture-options")),
                Gsettings(reset, schema, QStringLiteral("picture-uri")),
                Gsettings(reset, schema, QStringLiteral("picture-uri-dark"), {}, false)};
    case DesktopKind::Cinnamon:
        return {Gsettings(reset, schema, QStringLiteral("picture-options")),
                Gsettings(reset, schema, QStringLiteral("picture-uri"))};
    case DesktopKind::Mate:
        return {Gsettings(reset, schema, QStringLiteral("picture-options")),
                Gsettings(reset, schema, QStringLiteral("picture-filename"))};
    case DesktopKind::Kde:
    case DesktopKind::Other: break;
    }
    return {};
}

bool CDesktopWallpaper::Apply(const QString& file, int style)
{
    return Run(SetCommands(CurrentDesktop(), file, style));
}

bool CDesktopWallpaper::Restore()
{
    const DesktopKind desktop = CurrentDesktop();
    // Plasma has no command that goes back to its own default picture.
    if (desktop == DesktopKind::Kde)
        return false;
    return Run(RestoreCommands(desktop));
}

void CDesktopWallpaper::SetRunner(Runner runner)
{
    CurrentRunner() = std::move(runner);
}

bool CDesktopWallpaper::Run(const QList<DesktopCommand>& commands)
{
    const Runner& runner = CurrentRunner();
    for (const DesktopCommand& command : commands) {
        const bool ran = runner ? runner(command.program, command.arguments) : RunProgram(command.program, command.arguments);
        if (!ran && command.required)
            return false;
    }
    return true;
}
