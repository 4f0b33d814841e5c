#pragma once
// The string table: every text shown to the user, looked up by its number.
//
// The texts live in res/strings/<folder>.tsv (one file per code folder, so engineers do not
// edit the same file), compiled in through Qt's resources. Format, UTF-8:
//     # a comment line
//     57344<TAB>Lumrix Viewer
//     61235<TAB>使用Lumrix Viewer编辑
// one "<decimal id><TAB><text>" per line; in the text "\n", "\t" and "\\" stand for a line
// break, a tab and a backslash. Blank lines are skipped. An id may appear in more than one
// file only with the same text. Ids from 57344 (0xE000) up are the framework's own.
//
//     setWindowTitle(LoadStringRes(IDS_CAPTION));
//     const QString verb = LoadStringRes(61235, QStringLiteral("Edit With Lumrix Viewer"));
//
// Thread-safe; the table is read once, on first use.

#include "platform/wintypes/WinTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The text of `id`; empty when the table has none.
QString LoadStringRes(UINT id);
// The text of `id`, or `fallback` when the table has none.
QString LoadStringRes(UINT id, const QString& fallback);
bool HasStringRes(UINT id);

class CStringTable {
public:
    // Adds the lines of one .tsv file to `table`. Lines that cannot be read, and ids that
    // already hold another text, are skipped and described in `errors` (prefixed by
    // `fileName`); true when there were none.
    static bool Parse(const QByteArray& text, const QString& fileName, QHash<UINT, QString>& table,
                      QStringList* errors = nullptr);
    // Every string file compiled in, merged; `errors` collects what Parse reports.
    static QHash<UINT, QString> LoadAll(QStringList* errors = nullptr);
};
