#include "viewer/core/PictureDecodeWorker.h"

#include "viewer/core/ZoomRatio.h"

ReducedPicture DecodeReduced(const QString& path, int preset, QSize client)
{
    CImageEx probe;
    probe.SetEscape(1);
    if (!probe.LoadByExtension(path) || probe.GetType() != CXIMAGE_FORMAT_JPG)
        return {};
    const int w = static_cast<int>(probe.GetWidth()), h = static_cast<int>(probe.GetHeight());
    const int reduction = CoveringReduction(ZoomForMode(preset, client.width(), client.height(), w, h));
    if (reduction < 2)
        return {};
    auto picture = std::make_shared<CImageEx>();
    picture->SetJpegScale(static_cast<BYTE>(reduction));
    if (!picture->LoadByExtension(path) || !picture->IsValid())
        return {};
    return {std::move(picture), w, h, reduction};
}

struct CPictureDecodeWorker::Decode {
    QString path;
    CImageEx picture;
    bool loaded = false;
};

CPictureDecodeWorker::~CPictureDecodeWorker()
{
    Stop();
}

void CPictureDecodeWorker::Start(HWND target, const QString& path)
{
    Stop();
    m_decode = std::make_shared<Decode>();
    m_decode->path = path;
    m_task.Start([decode = m_decode, target](CTaskRun& run) {
        CTaskRun::CancelScope scope(run, decode->picture.bCancel);
        decode->loaded = decode->picture.LoadByExtension(decode->path) && decode->picture.IsValid();
        run.Post(target, WM_PICTURE_DECODED);
    });
}

void CPictureDecodeWorker::Stop()
{
    m_task.Stop();
    m_decode.reset();
}

std::unique_ptr<CImageEx> CPictureDecodeWorker::TakeResult(QString* error)
{
    if (!m_task.IsRunning())
        return nullptr;
    m_task.Join();
    std::unique_ptr<CImageEx> out;
    if (m_decode->loaded && !m_decode->picture.bCancel.load()) {
        out = std::make_unique<CImageEx>();
        out->Transfer(m_decode->picture);
    } else if (error) {
        *error = QString::fromUtf8(m_decode->picture.GetLastError());
    }
    m_decode.reset();
    return out;
}
