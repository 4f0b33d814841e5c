#pragma once
// Reading printed PDF files with poppler's tools.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace lxtest {

// Standard output of a tool run to its end.
inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " did not run (poppler-utils, which scripts/deps installs): "
                      << process.errorString().toStdString() << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page count pdfinfo reports; -1 when it reports none.
inline int PdfPages(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

} // namespace lxtest
