/*
 * Holds a batch job's options and callbacks, and derives from them the output size, the decode
 * reduction and the output names. The notify functions pass progress to callbacks that may be
 * unset, giving paths to them as UTF-8. ValidateOptions checks the prefix and size before a run.
 * CancelRun marks the job cancelled and clears the running flag that CBatchItem::Running reads.
 * Failures and notes collect in lists by path.
 */
#include "batch/BatchJob.h"

#include "res/StringTable.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>

CBatchJob::CBatchJob() = default;

CBatchJob::~CBatchJob()
{
    m_sources.clear();
}

void CBatchJob::ClearSources()
{
    m_sources.clear();
}

void CBatchJob::NotifyBegin() const
{
    if (m_pfnOnBegin)
        m_pfnOnBegin();
}

void CBatchJob::NotifyFile(int index, int total, const QString& path) const
{
    if (m_pfnOnFile)
        m_pfnOnFile(index, total, path.toUtf8().constData());
}

void CBatchJob::NotifyFileStart(const QString& path) const
{
    if (m_pfnOnFileStart)
        m_pfnOnFileStart(path.toUtf8().constData());
}

void CBatchJob::NotifyDone(int done, int total) const
{
    if (m_pfnOnDone)
        m_pfnOnDone(done, total);
}

void CBatchJob::NotifyEnd() const
{
    if (m_pfnOnEnd)
        m_pfnOnEnd();
}

bool CBatchJob::ApplyOutputOptions(CImageEx& image, QSize fullSize)
{
    bool resized = true;
    if (m_bResize && image.IsValid()) {
        // A pad colour of -1 or less means no padding. With padding, the picture is fitted and
        // padded to exactly the width and height; without it, one side is fixed and the other
        // follows the aspect ratio.
        if (m_clrPad > -1) {
            resized = image.FitAndPad(m_nWidth, m_nHeight, static_cast<COLORREF>(m_clrPad), m_nResampleMode);
        } else {
            // The source's full size, when valid, sets the ratio, since the picture may have been
            // decoded at a reduced scale.
            const QSize size = ResizedSize(fullSize.isValid() ? fullSize
                                                              : QSize(int(image.GetWidth()), int(image.GetHeight())));
            resized = image.Resample(size.width(), size.height(), m_nResampleMode);
        }
    }
    image.SetJpegQuality(static_cast<BYTE>(m_nJpegQuality));
    image.SetCodecOption(static_cast<DWORD>(m_nTiffOption), CXIMAGE_FORMAT_TIF);
    image.SetCodecOption(static_cast<DWORD>(m_nGifOption), CXIMAGE_FORMAT_GIF);
    image.SetCodecOption(static_cast<DWORD>(m_nJpegOption), CXIMAGE_FORMAT_JPG);
    image.SetCodecOption(static_cast<DWORD>(m_nPngOption), CXIMAGE_FORMAT_PNG);
    return resized;
}

QSize CBatchJob::ResizedSize(QSize size) const
{
    // With m_bByWidth the width is kept and the height derived: a 4000x3000 source at width 800
    // has ratio 1.333, so the height is 800/1.333+0.5 = 600.5, truncated to 600. Otherwise the
    // height is kept and the width is derived the same way.
    const double ratio = static_cast<double>(size.width()) / size.height();
    long width = m_nWidth;
    long height = m_nHeight;
    if (m_bByWidth)
        height = static_cast<long>(m_nWidth / ratio + 0.5);
    else
        width = static_cast<long>(m_nHeight * ratio + 0.5);
    // A very wide or tall picture must still keep one row and one column; a side past what
    // a picture can have stays one, for the resample to refuse.
    const auto side = [](long v) { return static_cast<int>(std::clamp(v, 1L, long(INT_MAX))); };
    return QSize(side(width), side(height));
}

BYTE CBatchJob::DecodeReduction(QSize size) const
{
    // Padding, or resizing switched off, needs the full size; an empty size gives no basis for a
    // reduction.
    if (!m_bResize || m_clrPad > -1 || size.isEmpty())
        return 0;
    const QSize target = ResizedSize(size);
    // The largest of 8, 4 and 2 that leaves both sides at least the target's is chosen: 4000x3000
    // to 800x600 gives 4 (1000x750), since 8 would give 500x375.
    for (int reduction : {8, 4, 2})
        if (size.width() / reduction >= target.width() && size.height() / reduction >= target.height())
            return static_cast<BYTE>(reduction);
    return 0;
}

QString CBatchJob::BuildOutputName(const QString& sourcePath, int number) const
{
    const QString folder = OutputFolder();
    const QString fileName = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    switch (m_nNaming) {
    case kNamingNumbered:
        // The number is zero-padded to m_nDigits: prefix "img", number 7 and 3 digits give
        // "img007" followed by the extension.
        return folder + m_strPrefix + QStringLiteral("%1").arg(number, m_nDigits, 10, QLatin1Char('0'))
            + m_strExtension;
    case kNamingTitle: {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Title naming drops the source's last extension; the default case keeps the whole file
        // name and appends the extension.
        return folder + (dot < 0 ? fileName : fileName.left(dot)) + m_strExtension;
    }
    case kNamingOverwrite:
        return sourcePath;
    default:
        return folder + fileName + m_strExtension;
    }
}

QString CBatchJob::OutputFolder() const
{
    const QString trimmed = TrimFolder(m_strFolder);
    return trimmed.endsWith(QLatin1Char('/')) ? trimmed : trimmed + QLatin1Char('/');
}

QString CBatchJob::TrimFolder(const QString& folder)
{
    QString trimmed = folder;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    return trimmed;
}

QString CBatchJob::PrefixProblem(const QString& prefix)
{
    if (prefix.contains(QLatin1Char('/')) || prefix.contains(QStringLiteral("..")))
        return LoadStringRes(38900, QStringLiteral("The file-name prefix may not hold \"/\" or \"..\"."));
    return {};
}

QString CBatchJob::ValidateOptions() const
{
    if (m_nNaming == kNamingNumbered) {
        const QString problem = PrefixProblem(m_strPrefix);
        if (!problem.isEmpty())
            return problem;
    }
    if (m_bResize && (m_nWidth < 1 || m_nHeight < 1))
        return LoadStringRes(38901, QStringLiteral("The width and height must be at least 1 pixel."));
    return {};
}

void CBatchJob::CancelRun()
{
    m_bCancelled = true;
    m_bRunning = 0;
}

void CBatchJob::AddFailure(const QString& path, const QString& reason)
{
    m_failures.push_back({path, reason});
}

void CBatchJob::AddNote(const QString& path, const QString& note)
{
    m_notes.push_back({path, note});
}
