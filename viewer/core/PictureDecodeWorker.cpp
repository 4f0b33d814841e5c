#include "viewer/core/PictureDecodeWorker.h"

#include "viewer/core/ZoomRatio.h"

#include <optional>

ReducedPicture DecodeReduced(const QString& path, int preset, QSize client, CTaskRun* run)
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
    std::optional<CTaskRun::CancelScope> scope;
    if (run)
        scope.emplace(*run, picture->bCancel);
    picture->SetJpegScale(static_cast<BYTE>(reduction));
    if (!picture->LoadByExtension(path) || !picture->IsValid())
        return {};
    return {std::move(picture), w, h, reduction};
}

struct CPictureDecodeWorker::Decode {
    QString path;
    CImageEx picture;
    bool loaded = false;
    // Set by StartOpen only.
    int preset = 0;
    QSize client;
    std::promise<ReducedPicture> reducedMade;
    std::future<ReducedPicture> reduced;

    void DecodeFull(CTaskRun& run, HWND target)
    {
        CTaskRun::CancelScope scope(run, picture.bCancel);
        loaded = picture.LoadByExtension(path) && picture.IsValid();
        run.Post(target, WM_PICTURE_DECODED);
    }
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
    m_task.Start([decode = m_decode, target](CTaskRun& run) { decode->DecodeFull(run, target); });
}

void CPictureDecodeWorker::StartOpen(HWND target, const QString& path, int preset, QSize client)
{
    Stop();
    m_decode = std::make_shared<Decode>();
    m_decode->path = path;
    m_decode->preset = preset;
    m_decode->client = client;
    m_decode->reduced = m_decode->reducedMade.get_future();
    m_task.Start([decode = m_decode, target](CTaskRun& run) {
        ReducedPicture reduced = DecodeReduced(decode->path, decode->preset, decode->client, &run);
        const bool goOn = reduced.image && !run.IsCancelled();
        decode->reducedMade.set_value(std::move(reduced));
        if (goOn)
            decode->DecodeFull(run, target);
    });
}

ReducedPicture CPictureDecodeWorker::TakeReduced(const QString& path, int preset, QSize client)
{
    ReducedPicture reduced;
    if (m_task.IsRunning() && m_decode->reduced.valid() && m_decode->path == path && m_decode->preset == preset
        && m_decode->client == client)
        reduced = m_decode->reduced.get();
    if (!reduced.image)
        Stop();
    return reduced;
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
