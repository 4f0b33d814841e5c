// Runs one batch job from its options on a list of files, without a window: for tests,
// benchmarks and trying options out.
//
//   batchrun [--job convert|autolevels|rotate|transform|watermark] [--format ID] [--ext .jpg]
//            [--out DIR] [--naming 0..3] [--prefix P] [--digits N] [--quality Q]
//            [--width W] [--height H] [--by-height] [--pad COLORREF] [--mode M]
//            [--angle DEG] [--transform CODE]
//            [--text TEXT] [--text-corner tl|tr|bl|br] [--mark FILE] [--mark-corner tl|tr|bl|br]
//            FILE...
// The watermark job starts from the settings stored in the profile; the watermark options
// change them for this run only. The files are processed on one worker per processor, or on
// as many as LUMRIX_BATCH_WORKERS says.
#include "batch/AutoLevelsJob.h"
#include "batch/ConvertJob.h"
#include "batch/RotateJob.h"
#include "batch/TransformJob.h"
#include "batch/WatermarkJob.h"
#include "platform/framework/core/MallocArenas.h"

#include <QGuiApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (kind == QLatin1String("watermark"))
        return std::make_unique<CWatermarkJob>();
    return std::make_unique<CConvertJob>();
}

void PrintFile(int index, int total, const char* path)
{
    std::printf("%d / %d  %s\n", index, total, path);
}

// "tl", "tr", "bl" or "br" as the two alignments of the settings.
void SetCorner(const QString& corner, int& horz, int& vert)
{
    if (corner.size() != 2)
        return;
    vert = corner.at(0) == QLatin1Char('b') ? WatermarkSettings::AlignFar : WatermarkSettings::AlignNear;
    horz = corner.at(1) == QLatin1Char('r') ? WatermarkSettings::AlignFar : WatermarkSettings::AlignNear;
}

bool WantsWatermark(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--job") == 0 && std::strcmp(argv[i + 1], "watermark") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // As in the program, a write over the file-size limit fails with EFBIG and its file is
    // counted as failed with that text, instead of the signal ending the whole run.
    ::signal(SIGXFSZ, SIG_IGN);
    ShareMallocArenas();
    // Text needs fonts, and so a graphical application (without a display, the off-screen
    // platform); the other jobs do with less.
    std::unique_ptr<QCoreApplication> application;
    if (WantsWatermark(argc, argv)) {
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments().mid(1);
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
    if (auto* watermark = dynamic_cast<CWatermarkJob*>(job.get())) {
        WatermarkSettings& s = watermark->m_settings;
        ReadWatermarkSettings(s);
        s.strText = value(QStringLiteral("--text"), s.strText);
        SetCorner(value(QStringLiteral("--text-corner"), QString()), s.nHorzAlign, s.nVertAlign);
        s.strImageMark = value(QStringLiteral("--mark"), s.strImageMark);
        if (!s.strImageMark.isEmpty())
            s.bHasImage = 1;
        SetCorner(value(QStringLiteral("--mark-corner"), QString()), s.nImageHorzAlign, s.nImageVertAlign);
    }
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
    for (const BatchNote& note : job->Notes())
        std::fprintf(stderr, "%s: %s\n", qPrintable(note.path), qPrintable(note.note));
    return job->Failures().empty() ? 0 : 1;
}
