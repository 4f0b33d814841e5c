/*
 * Fills the placeholder fields of print texts. File fields come from a picture's path, the file's
 * dates and the CxImage's size and depth; page fields come from a page number and count. Each
 * field is a plain text replacement, so every occurrence is replaced and unknown fields stay as
 * written.
 */
#include "print/PrintFields.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// The date the file came into being; file systems that keep no birth time give the time its
// status last changed, which is what stat reports on such systems.
QString FileDateText(const QString& path)
{
    const QFileInfo info(path);
    // A missing file gives an empty date, which leaves the <FileDate> field in the text.
    if (!info.exists())
        return {};
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.metadataChangeTime();
    // Two-digit month, day and year, in local time.
    return when.toLocalTime().toString(QStringLiteral("MM/dd/yy"));
}

} // namespace

QString ExpandFileFields(const QString& text, const QString& path, const CxImage& image)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Split at the last dot: "a.b.jpg" gives the title "a.b" and the type "JPG"; a name without a
    // dot has no type.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString title = dot < 0 ? name : name.left(dot);
    const QString type = dot < 0 ? QString() : name.mid(dot + 1).toUpper();

    QString out = text;
    out.replace(QStringLiteral("<FileName>"), name);
    out.replace(QStringLiteral("<FileTitle>"), title);
    // The file's status is read only when the text asks for the date.
    if (out.contains(QStringLiteral("<FileDate>"))) {
        const QString date = FileDateText(path);
        if (!date.isEmpty())
            out.replace(QStringLiteral("<FileDate>"), date);
    }
    out.replace(QStringLiteral("<ImageBpp>"), QString::number(image.GetBpp()));
    out.replace(QStringLiteral("<ImageWidth>"), QString::number(image.GetWidth()));
    out.replace(QStringLiteral("<ImageHeight>"), QString::number(image.GetHeight()));
    out.replace(QStringLiteral("<ImageType>"), type);
    return out;
}

QString ExpandPageFields(const QString& text, int pageNumber, int pageCount)
{
    QString out = text;
    out.replace(QStringLiteral("<PageNumber>"), QString::number(pageNumber));
    out.replace(QStringLiteral("<PageCount>"), QString::number(pageCount));
    return out;
}
