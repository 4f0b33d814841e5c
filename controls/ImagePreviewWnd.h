#pragma once
// A child window that shows one picture fitted into its client area. Given a file it decodes
// the picture on a worker at a reduced size that suits the window, shows it as soon as it is
// ready, then decodes every frame of a multi-frame file and steps through them at the file's
// frame delay (never faster than every 150 ms) while the host's animation setting asks for it.
//
// In rotation mode the picture sits in a 320×320 box with its outline, a turned outline and a
// handle; dragging turns the outline and sends WM_PREVIEW_ANGLE to the parent with the angle in
// thousandths of a degree.
//
// The loader only decodes into its own images and hands them over through its outbox; the
// window swaps them in on its own thread and drops results of older loads. StopAnimation and
// the destructor stop it and wait for it; a new load or a null path drop it without waiting,
// so a large picture still being decoded never holds up the next one or an emptied preview.

#include "platform/framework/core/TaskOutbox.h"
#include "platform/framework/core/WindowMessage.h"
#include "platform/gdi/Rect.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CxImage;
class CImageEx;

// Sent (not posted) to the parent in rotation mode: wParam 0, lParam the angle × 1000.
constexpr UINT WM_PREVIEW_ANGLE = 0x9EAA;

// The decode scale for a W×H picture in a w×h client: max(W / w, H / h), lowered by one when
// odd, then 1..256. A client without area takes 1 (the picture at its own size).
int PreviewReductionFactor(long pictureWidth, long pictureHeight, long clientWidth, long clientHeight);
// Where an a×b picture is drawn inside the box: at its own size when it is smaller than the
// box both ways, else fitted keeping its aspect; centred either way.
CRect PreviewPictureRect(int a, int b, const CRect& box);

class CImagePreviewWnd : public QWidget {
public:
    enum Mode { ModePreview = 0, ModeRotate = 1 };

    CImagePreviewWnd();
    ~CImagePreviewWnd() override;

    // Makes the window a child of parent at rect; WS_VISIBLE shows it.
    virtual bool Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_nID; }

    // These store the value; the caller repaints.
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    void SetAngle(float degrees) { m_fAngle = degrees; }
    float GetAngle() const { return m_fAngle; }
    void SetBkColor(COLORREF color) { m_crBackground = color; }
    // Shows a picture the caller owns and keeps alive while it is shown (null shows nothing).
    void SetImage(const CxImage* image);
    // Whether multi-frame files animate; asked before every frame step. Animates when unset.
    void SetAnimateQuery(std::function<bool()> query) { m_animateQuery = std::move(query); }

    // Shows the file, or clears the preview for an empty path. The picture appears when the
    // worker has decoded it; a file that cannot be read leaves the window empty.
    void LoadFile(const QString& path);
    // Ends the frame loader and the animation and frees the frames.
    void StopAnimation();

    const QString& GetPath() const { return m_strPath; }
    // The reduction factor the shown picture was decoded with (1 when none).
    int GetReductionFactor() const { return m_nFactor; }
    // What painting draws (null when nothing is shown).
    const CxImage* GetDisplayedImage() const { return m_pDisplayed; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnMouseMove(CPoint point);
    void OnSize(int cx, int cy);

private:
    // One report of the loader: the first frame, then (for a multi-frame file) all frames.
    struct Loaded {
        QString path;
        std::shared_ptr<const CxImage> picture;  // null when the file could not be read
        long sourceWidth = 0;
        long sourceHeight = 0;
        int factor = 1;
        DWORD frameDelay = 0;
        std::vector<std::shared_ptr<const CxImage>> frames;
    };
    using Outbox = CTaskOutbox<Loaded>;

    static void LoadProc(CTaskRun& run, HWND window, Outbox& outbox, const QString& path, int clientWidth,
                         int clientHeight);
    void OnLoaded(WPARAM generation);
    void OnFirstFrame(Loaded& loaded);
    void OnFrames(Loaded& loaded);
    void OnAnimationStep();
    void ShowOwn(std::shared_ptr<const CxImage> image);
    // The picture was decoded more coarsely than the window's present size calls for.
    bool CallsForFinerDecode() const;

    UINT m_nID = 0;
    BYTE m_bDragging = 0;
    int m_nMode = ModePreview;
    float m_fAngle = 0;
    CPoint m_ptLast;
    CRect m_rcPicture;
    COLORREF m_crBackground = 0xFFFFFF;
    QString m_strPath;
    DWORD m_nFrameDelay = 0;
    int m_nFactor = 1;
    // Size of the file's picture before reduction, for deciding whether a larger window
    // calls for a new decode.
    long m_nSourceWidth = 0;
    long m_nSourceHeight = 0;

    // What painting draws: the caller's picture or one of ours (kept alive by m_displayedHold).
    const CxImage* m_pDisplayed = nullptr;
    std::shared_ptr<const CxImage> m_displayedHold;
    std::vector<std::shared_ptr<const CxImage>> m_frames;
    size_t m_nNextFrame = 0;
    QTimer m_animationTimer;
    std::function<bool()> m_animateQuery;

    // A load was started and its first frame has not come back yet.
    bool m_bLoading = false;
    // The current load's outbox; a dropped loader keeps its own to the end.
    std::shared_ptr<Outbox> m_outbox = std::make_shared<Outbox>();
    CBackgroundTask m_loader;
};
