#include "batch/BatchRun.h"

#include "imaging/ImageFormats.h"
#include "platform/kit/Quantizer.h"
#include "res/StringTable.h"

#include <QFileInfo>

CBatchRun::CBatchRun(CBatchJob& job) : m_job(job)
{
    m_job.m_bFinished = 0;
    m_job.m_bRunning = 1;
    if (m_job.m_bCancelled)
        m_job.m_bRunning = 0;
    m_job.NotifyBegin();
    for (const QString& source : m_job.m_sources)
        m_sourceKeys.insert(Key(source));
    const QString problem = m_job.ValidateOptions();
    if (!problem.isEmpty()) {
        Fail(QString(), problem);
        m_job.m_bRunning = 0;
    }
}

CBatchRun::~CBatchRun()
{
    m_job.NotifyEnd();
    m_job.m_bRunning = 0;
    m_job.m_bFinished = 1;
}

QString CBatchRun::Key(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool CBatchRun::Load(CImageEx& image, const QString& path)
{
    m_job.SetCurrentImage(&image);
    if (image.LoadByExtension(path))
        return true;
    if (Running())
        Fail(path, QString::fromUtf8(image.GetLastError()));
    return false;
}

void CBatchRun::Release()
{
    m_job.SetCurrentImage(nullptr);
}

void CBatchRun::FixDepth(CImageEx& image) const
{
    if (m_job.m_nFormat == CXIMAGE_FORMAT_JPG && image.GetBpp() < 24) {
        image.IncreaseBpp(24);
    } else if (m_job.m_nFormat == CXIMAGE_FORMAT_GIF && image.GetBpp() > 8) {
        CQuantizer quantizer(256, 7);
        RGBQUAD palette[256] = {};
        if (quantizer.ProcessImage(image)) {
            quantizer.SetColorTable(palette);
            image.DecreaseBpp(8, false, palette, 256);
        }
    }
}

bool CBatchRun::SaveOutput(const CImageEx& image, const QString& sourcePath, int number)
{
    if (!Running())
        return false;
    const QString target = m_job.BuildOutputName(sourcePath, number);
    const QString key = Key(target);
    if (m_job.m_nNaming != kNamingOverwrite && (m_sourceKeys.contains(key) || m_writtenKeys.contains(key))) {
        Fail(sourcePath, LoadStringRes(38902, QStringLiteral("Not saved: %1 would replace a source picture or "
                                                              "another result of this run."))
                             .arg(target));
        return false;
    }
    if (!image.Save(target.toStdString(), static_cast<DWORD>(m_job.m_nFormat))) {
        Fail(sourcePath, QString::fromUtf8(image.GetLastError()));
        return false;
    }
    m_writtenKeys.insert(Key(target));
    return true;
}

void RunPerFileLoop(CBatchJob* job, const BatchStep& step)
{
    if (!job)
        return;
    CBatchRun run(*job);
    const int total = static_cast<int>(job->m_sources.size());
    int number = 0;
    for (const QString& path : std::as_const(job->m_sources)) {
        if (!run.Running())
            break;
        CImageEx image;
        if (!run.Load(image, path)) {
            run.Release();
            continue;
        }
        job->AttachProgress(image);
        run.FixDepth(image);
        job->ApplyOutputOptions(image);
        if (step)
            step(*job, image);
        if (run.Running()) {
            ++number;
            run.SaveOutput(image, path, number);
        }
        job->NotifyFile(number, total, path);
        run.Release();
    }
}
