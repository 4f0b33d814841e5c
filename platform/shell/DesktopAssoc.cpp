#include "platform/shell/DesktopAssoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

constexpr int kQueryTimeoutMs = 5000;

const QString kDefaultSection = QStringLiteral("[Default Applications]");
const QString kAddedSection = QStringLiteral("[Added Associations]");
const QString kRemovedSection = QStringLiteral("[Removed Associations]");

// A desktop entry's string value: backslash and line breaks escaped.
QString EscapeValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

bool RemoveIfPresent(const QString& path)
{
    return !QFile::exists(path) || QFile::remove(path);
}

// A desktop entry that offers the program for files or folders of `types`. These are
// associations, not launchers: they stay out of the applications menu.
QByteArray Entry(const DesktopAssocState& state, const QString& name, const QString& switches, const QStringList& types)
{
    QString exec = CDesktopAssoc::QuoteExecArgument(state.exePath);
    if (!switches.isEmpty())
        exec += QLatin1Char(' ') + switches;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=%1\n").arg(EscapeValue(name));
    text += QStringLiteral("Exec=%1 %f\n").arg(EscapeValue(exec));
    text += QStringLiteral("MimeType=%1;\n").arg(types.join(QLatin1Char(';')));
    if (!state.iconName.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(EscapeValue(state.iconName));
    text += QStringLiteral("NoDisplay=true\n");
    return text.toUtf8();
}

bool WriteOrRemove(const QString& path, bool wanted, const QByteArray& bytes)
{
    return wanted ? WriteWhole(path, bytes) : RemoveIfPresent(path);
}

bool CopyWhole(const QString& from, const QString& to)
{
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && QDir().mkpath(QFileInfo(to).absolutePath())
           && WriteWhole(to, source.readAll());
}

// Our desktop ids wanted in front of each type's list, per section.
using Wanted = QHash<QString, QHash<QString, QStringList>>;

// mimeapps.list with our ids taken out of every list they are not wanted in and put in front
// of the lists they are; lines left empty are dropped, missing lines and sections added.
QStringList EditMimeApps(const QStringList& lines, const Wanted& wanted)
{
    const QStringList ours{CDesktopAssoc::kOpenDesktopId, CDesktopAssoc::kEditDesktopId, CDesktopAssoc::kBrowseDesktopId};
    QStringList out;
    QHash<QString, QSet<QString>> written;   // section -> keys already placed
    QString section;

    auto flushMissing = [&](const QString& name) {
        const QHash<QString, QStringList> keys = wanted.value(name);
        QStringList sorted = keys.keys();
        sorted.sort();
        for (const QString& key : sorted) {
            if (!written[name].contains(key))
                out << key + QLatin1Char('=') + keys.value(key).join(QLatin1Char(';')) + QLatin1Char(';');
            written[name].insert(key);
        }
    };

    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Blank lines before the next header stay where they were.
            int blanks = 0;
            while (!out.isEmpty() && out.last().trimmed().isEmpty()) {
                out.removeLast();
                ++blanks;
            }
            flushMissing(section);
            for (int i = 0; i < blanks; ++i)
                out << QString();
            section = trimmed;
            out << line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool listSection = section == kDefaultSection || section == kAddedSection || section == kRemovedSection;
        if (!listSection || eq < 0 || trimmed.startsWith(QLatin1Char('#'))) {
            out << line;
            continue;
        }
        const QString key = line.left(eq).trimmed();
        QStringList ids;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString clean = id.trimmed();
            // In the removed list ours only goes away for types we take on again.
            const bool drop = section == kRemovedSection
                                  ? ours.contains(clean) && wanted.value(kAddedSection).value(key).contains(clean)
                                  : ours.contains(clean);
            if (!drop && !clean.isEmpty())
                ids << clean;
        }
        if (!written[section].contains(key))
            ids = wanted.value(section).value(key) + ids;
        written[section].insert(key);
        if (!ids.isEmpty())
            out << key + QLatin1Char('=') + ids.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    flushMissing(section);
    for (const QString& name : {kDefaultSection, kAddedSection}) {
        bool present = false;
        for (const QString& line : out)
            present = present || line.trimmed() == name;
        if (present || wanted.value(name).isEmpty())
            continue;
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out << QString();
        out << name;
        flushMissing(name);
    }
    return out;
}

// Brings one mimeapps.list in line with `wanted`; a file that would only change because of us
// is left untouched when nothing is wanted of it.
bool EditMimeAppsFile(const QString& path, const Wanted& wanted)
{
    QFile file(path);
    QStringList lines;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } else if (wanted.isEmpty()) {
        return true;
    }
    const QStringList edited = EditMimeApps(lines, wanted);
    if (edited == lines)
        return true;
    return QDir().mkpath(QFileInfo(path).absolutePath())
           && WriteWhole(path, (edited.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace

QString CDesktopAssoc::ApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

QString CDesktopAssoc::MimeAppsListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

QString CDesktopAssoc::LegacyMimeAppsListPath()
{
    return ApplicationsFolder() + QStringLiteral("/mimeapps.list");
}

QString CDesktopAssoc::IconPath(const DesktopIcon& icon)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/icons/hicolor/scalable/%1/%2.svg").arg(icon.context, icon.name);
}

QString CDesktopAssoc::DefaultApplication(const QString& mimeType)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString CDesktopAssoc::MimeTypeForExtension(const QString& extension)
{
    static const QMimeDatabase database;
    const QString name = QStringLiteral("file") + (extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension);
    const QList<QMimeType> types = database.mimeTypesForFileName(name);
    return types.isEmpty() ? QString() : types.first().name();
}

QString CDesktopAssoc::QuoteExecArgument(const QString& path)
{
    // Quoted only when it has to be: some launchers take the Exec line's first word as it
    // stands and would look for a program named with the quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    QString out;
    for (QChar c : path) {
        quote = quote || reserved.contains(c);
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        // A lone % would be read as a field code.
        if (c == QLatin1Char('%'))
            out += c;
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

bool CDesktopAssoc::Write(const DesktopAssocState& state)
{
    const QString folder = ApplicationsFolder() + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        return false;

    QStringList browseTypes;
    if (state.folderVerb)
        browseTypes << kFolderMimeType;
    if (state.driveVerb)
        browseTypes << kDriveMimeType;
    const bool pictures = !state.openMimeTypes.isEmpty();
    const bool browsing = !browseTypes.isEmpty();

    bool ok = WriteOrRemove(folder + kOpenDesktopId, pictures, Entry(state, state.openName, {}, state.openMimeTypes));
    ok = WriteOrRemove(folder + kEditDesktopId, pictures,
                       Entry(state, state.editName, QStringLiteral("/ed"), state.openMimeTypes))
         && ok;
    ok = WriteOrRemove(folder + kBrowseDesktopId, browsing, Entry(state, state.browseName, {}, browseTypes)) && ok;
    for (const DesktopIcon& icon : state.icons)
        ok = (pictures || browsing ? CopyWhole(icon.source, IconPath(icon)) : RemoveIfPresent(IconPath(icon))) && ok;

    // Opening becomes the default for the picture types; editing and browsing are only
    // offered, never made the default way of opening files or folders.
    Wanted wanted;
    for (const QString& type : state.openMimeTypes) {
        wanted[kDefaultSection][type] = QStringList{kOpenDesktopId};
        wanted[kAddedSection][type] = QStringList{kOpenDesktopId, kEditDesktopId};
    }
    for (const QString& type : browseTypes)
        wanted[kAddedSection][type] += kBrowseDesktopId;

    ok = EditMimeAppsFile(LegacyMimeAppsListPath(), {}) && ok;
    return EditMimeAppsFile(MimeAppsListPath(), wanted) && ok;
}
