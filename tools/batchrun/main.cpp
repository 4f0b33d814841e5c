// Runs one batch job from its options on a list of files, without a window: for tests,
// benchmarks and trying options out.
//
//   batchrun [--job convert|autolevels|rotate|transform] [--format ID] [--ext .jpg]
//            [--out DIR] [--naming 0..3] [--prefix P] [--digits N] [--quality Q]
//            [--width W] [--height H] [--by-height] [--pad COLORREF] [--mode M]
//            [--angle DEG] [--transform CODE] FILE...
#include "batch/AutoLevelsJob.h"
#include "batch/ConvertJob.h"
#include "batch/RotateJob.h"
#include "batch/TransformJob.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<CBatchJob> MakeJob(const QString& kind)
{
    if (kind == QLatin1String("autolevels"))
        return std::make_unique<CAutoLevelsJob>();
    if (kind == QLatin1String("rotate"))
        return std::make_unique<CRotateJob>();
    if (kind == QLatin1String("transform"))
        return std::make_unique<CTransformJob>();
    return std::make_unique<CConvertJob>();
}

void PrintFile(int index, int total, const char* path)
{
    std::printf("%d / %d  %s\n", index, total, path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto value = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return fallback;
        const QString v = args.at(at + 1);
        args.remove(at, 2);
        return v;
    };
    auto flag = [&](const QString& name) { return args.removeAll(name) > 0; };

    std::unique_ptr<CBatchJob> job = MakeJob(value(QStringLiteral("--job"), QStringLiteral("convert")));
    job->m_nFormat = value(QStringLiteral("--format"), QStringLiteral("3")).toInt();
    job->m_strExtension = value(QStringLiteral("--ext"), QStringLiteral(".jpg"));
    job->m_strFolder = value(QStringLiteral("--out"), QStringLiteral("."));
    job->m_nNaming = value(QStringLiteral("--naming"), QStringLiteral("0")).toInt();
    job->m_strPrefix = value(QStringLiteral("--prefix"), QStringLiteral("NewImage"));
    job->m_nDigits = value(QStringLiteral("--digits"), QStringLiteral("4")).toInt();
    job->m_nJpegQuality = value(QStringLiteral("--quality"), QStringLiteral("90")).toInt();
    job->m_nWidth = value(QStringLiteral("--width"), QStringLiteral("0")).toInt();
    job->m_nHeight = value(QStringLiteral("--height"), QStringLiteral("0")).toInt();
    job->m_clrPad = value(QStringLiteral("--pad"), QStringLiteral("-1")).toInt();
    job->m_nResampleMode = value(QStringLiteral("--mode"), QStringLiteral("4")).toInt();
    job->m_bByWidth = flag(QStringLiteral("--by-height")) ? 0 : 1;
    job->m_bResize = (job->m_nWidth > 0 || job->m_nHeight > 0) ? 1 : 0;
    if (job->m_bResize) {
        // The unused side of the box only has to pass validation.
        job->m_nWidth = std::max(job->m_nWidth, 1);
        job->m_nHeight = std::max(job->m_nHeight, 1);
    }
    const float angle = value(QStringLiteral("--angle"), QStringLiteral("0")).toFloat();
    const int transform = value(QStringLiteral("--transform"), QStringLiteral("0")).toInt();
    if (auto* rotate = dynamic_cast<CRotateJob*>(job.get()))
        for (const QString& path : args)
            rotate->m_items.push_back({0, 0xFFFFFF, angle, path});
    if (auto* turn = dynamic_cast<CTransformJob*>(job.get()))
        turn->m_nTransform = transform;
    job->m_sources = args;
    job->m_pfnOnFile = PrintFile;

    job->m_pfnThreadProc(job.get());
    for (const BatchFailure& failure : job->Failures())
        std::fprintf(stderr, "%s: %s\n", qPrintable(failure.path), qPrintable(failure.reason));
    return job->Failures().empty() ? 0 : 1;
}
