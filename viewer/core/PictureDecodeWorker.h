#pragma once
// Decodes one picture file in full on a background task, for a view that shows a reduced
// decode of it meanwhile. The worker writes a picture of its own and, when it ends, posts
// WM_PICTURE_DECODED with its generation number as wParam; the view takes the picture on that
// message, and recognises and drops the message of a decode it has since replaced.

#include "imaging/ImageEx.h"
#include "platform/framework/core/BackgroundTask.h"

#include <QSize>
#include <QString>

#include <future>
#include <memory>

constexpr UINT WM_PICTURE_DECODED = 0x902;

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

class CPictureDecodeWorker {
public:
    CPictureDecodeWorker() = default;
    CPictureDecodeWorker(const CPictureDecodeWorker&) = delete;
    CPictureDecodeWorker& operator=(const CPictureDecodeWorker&) = delete;
    // Stops a decode that is still going.
    ~CPictureDecodeWorker();

    // Stops the decode before, then decodes the first frame of `path` for `target`.
    void Start(HWND target, const QString& path);
    // For a window still being built: stops the decode before, decodes `path` reduced as
    // DecodeReduced does and, when that gives a picture, goes straight on to the full one.
    void StartOpen(HWND target, const QString& path, int preset, QSize client);
    // The reduced picture of a StartOpen with the same values, waiting until it is made; the
    // full decode goes on. Any other decode is stopped and no picture is given.
    ReducedPicture TakeReduced(const QString& path, int preset, QSize client);
    // True from Start until Stop or TakeResult.
    bool IsRunning() const { return m_task.IsRunning(); }
    quint32 Generation() const { return m_task.Generation(); }
    // Sets the picture's cancel byte and waits for the thread; the picture is thrown away.
    void Stop();
    // Waits for the decode to end (it is not cut short) and gives its picture, or null when
    // the file did not decode (the kit's text is then in `error`).
    std::unique_ptr<CImageEx> TakeResult(QString* error = nullptr);

private:
    struct Decode;
    std::shared_ptr<Decode> m_decode;
    CBackgroundTask m_task;
};
