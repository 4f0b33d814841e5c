#include "imaging/ImageFormats.h"

#include "platform/kit/codecs/ImageFormatTable.h"

#include <cstring>
#include <string>

namespace {

// The row with this lower-cased extension, or null.
const ImageFormatRow* RowOfExtension(const QString& extension)
{
    for (const ImageFormatRow& row : ImageFormatRows())
        for (const char* name : row.extensions)
            if (name && extension == QLatin1String(name))
                return &row;
    return nullptr;
}

bool SavedAs(const ImageFormatRow& row)
{
    return row.conversionName != nullptr;
}

// "*.jpg;*.jpeg" for the row's extensions from `first` on, at most `count` of them.
std::string Patterns(const ImageFormatRow& row, std::size_t first = 0, std::size_t count = 2)
{
    std::string patterns;
    for (std::size_t i = first; i < row.extensions.size() && i < first + count && row.extensions[i]; ++i)
        patterns += (patterns.empty() ? "*." : ";*.") + std::string(row.extensions[i]);
    return patterns;
}

void AppendPatterns(std::string& list, const std::string& patterns)
{
    if (!patterns.empty())
        list += (list.empty() ? "" : ";") + patterns;
}

void AppendPair(std::string& filter, const std::string& description, const std::string& patterns)
{
    filter += description + '\0' + patterns + '\0';
}

// The filter pairs of the formats Save As writes (`saved`) or of those it does not: one pair
// for all of a row's extensions, or one for each when the row names each apart.
std::string RowPairs(bool saved)
{
    std::string filter;
    for (const ImageFormatRow& row : ImageFormatRows()) {
        if (SavedAs(row) != saved || !row.dialogNames[0])
            continue;
        if (!row.dialogNames[1])
            AppendPair(filter, row.dialogNames[0], Patterns(row));
        else
            for (std::size_t i = 0; i < row.dialogNames.size(); ++i)
                AppendPair(filter, row.dialogNames[i], Patterns(row, i, 1));
    }
    return filter;
}

// The extensions the browser lists, of the formats Save As writes (`saved`) or the others.
std::string ListedPatterns(bool saved)
{
    std::string list;
    for (const ImageFormatRow& row : ImageFormatRows())
        if (SavedAs(row) == saved && row.listed)
            AppendPatterns(list, Patterns(row));
    return list;
}

// The open dialog's first pair names every listed extension and, between the written and
// the read-only formats, three that choose no format: such a file is loaded by detection.
const std::string& OpenFilter()
{
    static const std::string filter = [] {
        std::string all = ListedPatterns(true);
        AppendPatterns(all, "*.j2k;*.jp2;*.jbg");
        AppendPatterns(all, ListedPatterns(false));
        std::string open;
        AppendPair(open, "All Support Image Files", all);
        open += RowPairs(true) + RowPairs(false);
        AppendPair(open, "All Files(*.*)", "*.*");
        return open;
    }();
    return filter;
}

const std::string& SaveFilter()
{
    static const std::string filter = RowPairs(true);
    return filter;
}

} // namespace

const char* const g_szImageFilters[2] = {OpenFilter().c_str(), SaveFilter().c_str()};

QString GetFileExtension(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

int GetImageFormatFromFileName(const QString& path)
{
    const ImageFormatRow* row = RowOfExtension(GetFileExtension(path).toLower());
    return row && row->listed ? static_cast<int>(row->type) : -1;
}

int GetSaveFormatFromFileName(const QString& path)
{
    const ImageFormatRow* row = RowOfExtension(GetFileExtension(path).toLower());
    return row ? static_cast<int>(row->type) : -1;
}

bool CanSaveImageFormat(const QString& path)
{
    const ImageFormatRow* row = RowOfExtension(GetFileExtension(path).toLower());
    return row && row->listed && SavedAs(*row);
}

QList<ImageFilterPair> ParseImageFilter(const char* filter)
{
    QList<ImageFilterPair> pairs;
    while (*filter) {
        const char* patterns = filter + std::strlen(filter) + 1;
        pairs.append({QString::fromLatin1(filter), QString::fromLatin1(patterns)});
        filter = patterns + std::strlen(patterns) + 1;
    }
    return pairs;
}

QStringList ToQtFileDialogFilters(const char* filter)
{
    QStringList filters;
    for (const auto& pair : ParseImageFilter(filter)) {
        QStringList patterns = pair.patterns.split(QLatin1Char(';'));
        // "*.*" would hide every file without a point on this platform.
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(pair.description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}
