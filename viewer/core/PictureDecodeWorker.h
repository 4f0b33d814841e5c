#pragma once
// Decodes one picture file on a background task, so that the interface thread never reads it.
// A large JPEG is first decoded reduced, as a stand-in the view shows at once; the worker then
// posts WM_PICTURE_REDUCED and goes straight on to the full decode. When the decode ends it
// posts WM_PICTURE_DECODED. Both carry the run's generation number as wParam, so the view
// recognises and drops the reports of a decode it has since replaced.

#include "imaging/ImageEx.h"
#include "platform/framework/core/BackgroundTask.h"

#include <QSize>
#include <QString>

#include <memory>
#include <mutex>

constexpr UINT WM_PICTURE_DECODED = 0x902;
constexpr UINT WM_PICTURE_REDUCED = 0x903;

// A reduced decode, shown scaled to the full picture's place until the full one is in.
struct ReducedPicture {
    std::shared_ptr<CImageEx> image;
    int fullWidth = 0;
    int fullHeight = 0;
    int reduction = 1;
};

// A JPEG that the zoom `preset` shows in `client` at half its size or less is decoded at the
// largest reduction (1/2, 1/4, 1/8) that still gives a pixel for every pixel shown. Any
// other file, a smaller picture, or a decode that failed gives no picture. A decode on a
// task passes its `run`, which can then cut it short.
ReducedPicture DecodeReduced(const QString& path, int preset, QSize client, CTaskRun* run = nullptr);

// What to decode: one frame of a file; frame -1 is the first frame with the file's frames
// counted, and may be shown reduced first as the zoom mode `preset` in `client` wants it.
struct PictureRequest {
    QString path;
    int frame = -1;
    int preset = 0;
    QSize client;
};

// What a decode gave: the picture, or null and the kit's reason.
struct DecodedPicture {
    std::unique_ptr<CImageEx> image;
    int frames = 0;   // the file's frames when they were counted, else 0
    QString error;
};

class CPictureDecodeWorker {
public:
    CPictureDecodeWorker() = default;
    CPictureDecodeWorker(const CPictureDecodeWorker&) = delete;
    CPictureDecodeWorker& operator=(const CPictureDecodeWorker&) = delete;
    // Stops a decode that is still going.
    ~CPictureDecodeWorker();

    // Stops the decode before, then decodes `request` for `target`. False when the worker's
    // thread could not be made: nothing decodes.
    bool Start(HWND target, PictureRequest request);
    // True from Start until Stop or TakeResult.
    bool IsRunning() const { return m_task.IsRunning(); }
    quint32 Generation() const { return m_task.Generation(); }
    // The reduced picture, once WM_PICTURE_REDUCED came; taken once.
    ReducedPicture TakeReduced();
    // Sets the picture's cancel byte and waits for the thread; the picture is thrown away.
    void Stop();
    // Waits for the decode to end (it is not cut short) and gives what it made.
    DecodedPicture TakeResult();

private:
    struct Decode;
    std::shared_ptr<Decode> m_decode;
    CBackgroundTask m_task;
};
