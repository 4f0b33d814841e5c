/*
 * Loads every compiled-in .tsv string file once into a single table from id to text, and answers
 * lookups from it. Table builds that table under std::call_once and logs each parse error as a
 * warning. LoadAll reads the files in name order and passes each to Parse, which unescapes the
 * lines and merges them into the one hash.
 */
#include "res/StringTable.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <mutex>

namespace {

// Gives nullopt for a trailing lone backslash or any escape other than n, t or a backslash. For
// example, "a\tb" becomes a, tab, b, while "a\q" fails.
std::optional<QString> Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

const QHash<UINT, QString>& Table()
{
    static QHash<UINT, QString> table;
    static std::once_flag once;
    // call_once makes concurrent first callers wait until the table is filled; after that it is
    // only read.
    std::call_once(once, [] {
        QStringList errors;
        table = CStringTable::LoadAll(&errors);
        for (const QString& error : errors)
            qWarning().noquote() << "string table:" << error;
    });
    return table;
}

} // namespace

bool CStringTable::Parse(const QByteArray& text, const QString& fileName, QHash<UINT, QString>& table,
                         QStringList* errors)
{
    bool clean = true;
    auto fail = [&](qsizetype lineNo, const QString& why) {
        clean = false;
        if (errors)
            errors->append(QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNo + 1).arg(why));
    };
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines[i];
        // Dropping a trailing carriage return lets files with CRLF line ends parse.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The '#' must be the first character; a comment indented by a space is parsed as an id
        // line and fails.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // The tab must come after at least one character, so a line starting with a tab fails;
        // "12a\tx" fails because toUInt rejects it.
        const UINT id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
        if (!ok) {
            fail(i, QStringLiteral("expected <id><TAB><text>"));
            continue;
        }
        const auto value = Unescape(line.mid(tab + 1));
        if (!value) {
            fail(i, QStringLiteral("bad escape"));
            continue;
        }
        const auto it = table.constFind(id);
        // The same text repeated is accepted silently; a different text is reported and the first
        // text is kept.
        if (it != table.constEnd() && *it != *value) {
            fail(i, QStringLiteral("id %1 already holds another text").arg(id));
            continue;
        }
        table.insert(id, *value);
    }
    return clean;
}

QHash<UINT, QString> CStringTable::LoadAll(QStringList* errors)
{
    // The resources live in a static library; this keeps them linked in.
    Q_INIT_RESOURCE(lx_strings);
    QHash<UINT, QString> table;
    const QDir dir(QStringLiteral(":/strings"));
    // Files are read in name order, so on a conflict the file whose name sorts first keeps the id.
    for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is skipped without an error entry.
        if (file.open(QIODevice::ReadOnly))
            Parse(file.readAll(), name, table, errors);
    }
    return table;
}

QString LoadStringRes(UINT id)
{
    return Table().value(id);
}

QString LoadStringRes(UINT id, const QString& fallback)
{
    return Table().value(id, fallback);
}

bool HasStringRes(UINT id)
{
    return Table().contains(id);
}
