#include "platform/shell/DesktopAssoc.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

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

QByteArray OpenEntry(const DesktopAssocState& state)
{
    const QString exec = CDesktopAssoc::QuoteExecArgument(state.exePath);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=%1\n").arg(EscapeValue(state.openName));
    text += QStringLiteral("Exec=%1 %f\n").arg(EscapeValue(exec));
    text += QStringLiteral("MimeType=%1;\n").arg(state.openMimeTypes.join(QLatin1Char(';')));
    // An association, not a launcher: it stays out of the applications menu.
    text += QStringLiteral("NoDisplay=true\nActions=edit;\n\n[Desktop Action edit]\n");
    text += QStringLiteral("Name=%1\n").arg(EscapeValue(state.editName));
    text += QStringLiteral("Exec=%1 /ed %f\n").arg(EscapeValue(exec));
    return text.toUtf8();
}

QByteArray BrowseEntry(const DesktopAssocState& state, const QStringList& types)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=%1\n").arg(EscapeValue(state.browseName));
    text += QStringLiteral("Exec=%1 %f\n").arg(EscapeValue(CDesktopAssoc::QuoteExecArgument(state.exePath)));
    text += QStringLiteral("MimeType=%1;\n").arg(types.join(QLatin1Char(';')));
    text += QStringLiteral("NoDisplay=true\n");
    return text.toUtf8();
}

// Our desktop ids wanted in front of each type's list, per section.
using Wanted = QHash<QString, QHash<QString, QStringList>>;

// mimeapps.list with our ids taken out of every list they are not wanted in and put in front
// of the lists they are; lines left empty are dropped, missing lines and sections added.
QStringList EditMimeApps(const QStringList& lines, const Wanted& wanted)
{
    const QStringList ours{CDesktopAssoc::kOpenDesktopId, CDesktopAssoc::kBrowseDesktopId};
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

} // namespace

QString CDesktopAssoc::ApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

QString CDesktopAssoc::MimeAppsListPath()
{
    return ApplicationsFolder() + QStringLiteral("/mimeapps.list");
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
    QString out = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
        // A lone % would be read as a field code.
        if (c == QLatin1Char('%'))
            out += c;
    }
    return out + QLatin1Char('"');
}

bool CDesktopAssoc::Write(const DesktopAssocState& state)
{
    const QString folder = ApplicationsFolder();
    if (!QDir().mkpath(folder))
        return false;

    bool ok = true;
    const QString openPath = folder + QLatin1Char('/') + kOpenDesktopId;
    ok = (state.openMimeTypes.isEmpty() ? RemoveIfPresent(openPath) : WriteWhole(openPath, OpenEntry(state))) && ok;

    QStringList browseTypes;
    if (state.folderVerb)
        browseTypes << kFolderMimeType;
    if (state.driveVerb)
        browseTypes << kDriveMimeType;
    const QString browsePath = folder + QLatin1Char('/') + kBrowseDesktopId;
    ok = (browseTypes.isEmpty() ? RemoveIfPresent(browsePath) : WriteWhole(browsePath, BrowseEntry(state, browseTypes)))
         && ok;

    // Opening becomes the default for the picture types; browsing is only offered, never
    // made the default way of opening folders.
    Wanted wanted;
    for (const QString& type : state.openMimeTypes) {
        wanted[kDefaultSection][type] = QStringList{kOpenDesktopId};
        wanted[kAddedSection][type] = QStringList{kOpenDesktopId};
    }
    for (const QString& type : browseTypes)
        wanted[kAddedSection][type] += kBrowseDesktopId;

    QFile file(MimeAppsListPath());
    QStringList lines;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } else if (wanted.isEmpty()) {
        return ok;
    }
    const QStringList edited = EditMimeApps(lines, wanted);
    if (edited == lines)
        return ok;
    return WriteWhole(MimeAppsListPath(), (edited.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) && ok;
}
