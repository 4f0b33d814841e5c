/*
 * Lists the frames of one multi-frame file as checkable thumbnails and, on Next, writes the ticked
 * frame indices and the file's path into the extraction job. OnInitDialog arms a short timer, and
 * OnTimer starts a worker thread. The thread counts the frames, sends one thumbnail per frame
 * through m_outbox as a WM_FRAMES_LOADED message, and finishes with an end marker.
 * TakeLoadedFrames adds each frame to the list and moves the progress bar; the end marker hides
 * the bar and sets m_bLoaded. Next is refused until the end marker has arrived.
 */
#include "batch/wizard/ExtractPage.h"

#include "batch/ExtractFramesJob.h"
#include "batch/wizard/BatchWizardResource.h"
#include "batch/wizard/BatchWizardSheet.h"
#include "imaging/ImageEx.h"
#include "platform/framework/PlainMessageBox.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/kit/qt/KitDraw.h"
#include "res/StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The loader has queued a report for the page.
constexpr UINT WM_FRAMES_LOADED = WM_APP + 0x107;

// Frame `index` of the file shrunk onto a white 160 x 160 canvas in 16-bit colour; a frame
// that cannot be decoded shows as the empty white canvas.
QImage MakeFrameThumbnail(CTaskRun& run, const QString& path, int index)
{
    QImage result(CExtractPage::kThumbWidth, CExtractPage::kThumbHeight, QImage::Format_RGB16);
    result.fill(Qt::white);
    CImageEx frame;
    frame.SetFrame(index);
    CTaskRun::CancelScope scope(run, frame.bCancel);
    if (!frame.LoadByExtension(path))
        return result;
    if (frame.GetBpp() <= 8)
        frame.IncreaseBpp(24);
    CxImage thumbnail;
    // The thumbnail's margins are filled white, like the canvas.
    if (frame.Thumbnail(CExtractPage::kThumbWidth, CExtractPage::kThumbHeight, RGBQUAD{255, 255, 255, 0},
                        &thumbnail))
        result = MakeBitmap(thumbnail).convertToFormat(QImage::Format_RGB16);
    return result;
}

} // namespace

// The page owns its extraction job and deletes it in the destructor.
CExtractPage::CExtractPage(QWidget* parent) : CBatchWizardPage(IDD_EXTRACT_FRAMES, IDS_EXTRACT_CAPTION, parent), m_pJob(new CExtractFramesJob)
{
    m_wndList = Named(new QListWidget(this), IDC_FRAME_LIST);
    m_wndList->setViewMode(QListView::IconMode);
    m_wndList->setIconSize(QSize(kThumbWidth, kThumbHeight));
    m_wndList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndList->setFlow(QListView::LeftToRight);
    m_wndList->setWrapping(true);
    m_wndList->setResizeMode(QListView::Adjust);
    m_wndList->setMovement(QListView::Static);
    // Clicks on the list's empty area reach eventFilter through its viewport.
    m_wndList->viewport()->installEventFilter(this);
    m_radioAll = Named(new QRadioButton(LoadStringRes(IDS_ALL_FRAMES), this), IDC_ALL_FRAMES);
    m_wndProgress = Named(new QProgressBar(this), IDC_FRAME_PROGRESS);
    m_wndProgress->setRange(0, 100);
    m_wndProgress->hide();
    m_radioRange = Named(new QRadioButton(LoadStringRes(IDS_FRAME_RANGE), this), IDC_FRAME_RANGE);
    m_editRange = Named(new QLineEdit(this), IDC_FRAME_RANGE_EDIT);
    m_radioList = Named(new QRadioButton(LoadStringRes(IDS_FRAME_LIST), this), IDC_FRAME_LIST_RADIO);
    m_editList = Named(new QLineEdit(this), IDC_FRAME_LIST_EDIT);
    m_lblRangeExample = new QLabel(LoadStringRes(IDS_FRAME_RANGE_EXAMPLE), this);
    m_lblListExample = new QLabel(LoadStringRes(IDS_FRAME_LIST_EXAMPLE), this);
    // The radio buttons are ticked and cleared by the page's handlers alone.
    for (QRadioButton* radio : {m_radioAll, m_radioRange, m_radioList})
        radio->setAutoExclusive(false);

    auto* choices = new QGridLayout;
    choices->addWidget(m_radioAll, 0, 0);
    choices->addWidget(m_radioRange, 1, 0);
    choices->addWidget(m_editRange, 1, 1);
    choices->addWidget(m_lblRangeExample, 1, 2);
    choices->addWidget(m_radioList, 2, 0);
    choices->addWidget(m_editList, 2, 1);
    choices->addWidget(m_lblListExample, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndList, 1);
    layout->addWidget(m_wndProgress);
    layout->addLayout(choices);

    connect(m_radioAll, &QRadioButton::clicked, this, &CExtractPage::OnAllFrames);
    connect(m_wndList, &QListWidget::itemDoubleClicked, this, &CExtractPage::OnItemDoubleClicked);
}

CExtractPage::~CExtractPage()
{
    // The loader is stopped first, because its thread holds a reference to m_outbox, a member of
    // this page.
    m_loader.Stop();
    m_wndList->clear();
    delete m_pJob;
}

bool CExtractPage::validatePage()
{
    // Returning false keeps the wizard on this page.
    return OnWizardNext();
}

void CExtractPage::OnInitDialog()
{
    m_bLoaded = false;
    if (!m_strPath.isEmpty())
        SetTimer(this, kLoadTimer, 40);
    // Only the all-frames choice is shown; the range and list inputs stay hidden.
    for (QWidget* control : std::initializer_list<QWidget*>{m_radioList, m_radioRange, m_editList, m_editRange,
                                                            m_lblRangeExample, m_lblListExample})
        control->hide();
    // The list is still empty here, so only the radio buttons and edits change.
    OnAllFrames();
}

void CExtractPage::OnSetActive()
{
    SetWizardButtons(PSWIZB_NEXT);
}

bool CExtractPage::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::Type()) {
        const auto* message = static_cast<CWndMessageEvent*>(e);
        if (message->message == WM_TIMER) {
            OnTimer(static_cast<UINT>(message->wParam));
            return true;
        }
        if (message->message == WM_FRAMES_LOADED) {
            TakeLoadedFrames(message->wParam);
            return true;
        }
    }
    return CBatchWizardPage::event(e);
}

void CExtractPage::OnTimer(UINT id)
{
    if (id != kLoadTimer)
        return;
    // The timer fires once; a loader already running is not started again.
    KillTimer(this, kLoadTimer);
    if (m_loader.IsRunning())
        return;
    m_wndProgress->setValue(0);
    m_wndProgress->show();
    // The thread gets the window handle, a reference to the outbox and its own copy of the path.
    const bool started = m_loader.Start([hwnd = GetSafeHwnd(this), &outbox = m_outbox, path = m_strPath](CTaskRun& run) {
        ExtractFramesLoaderThreadProc(run, hwnd, outbox, path);
    });
    if (started)
        return;
    m_wndProgress->hide();
    CPlainMessageBox::ShowThreadStartFailure(this);
}

void CExtractPage::ExtractFramesLoaderThreadProc(CTaskRun& run, HWND hwnd, Outbox& outbox, const QString& path)
{
    int total = 0;
    {
        // A picture the kit reads as a single image counts as one frame.
        CImageEx probe;
        CTaskRun::CancelScope scope(run, probe.bCancel);
        if (probe.LoadByExtension(path))
            total = std::max(1L, probe.GetNumFrames());
    }
    // Each frame is decoded and released before the next, so the list fills as it goes.
    for (int i = 0; i < total && !run.IsCancelled(); ++i)
        outbox.Deliver(run, hwnd, WM_FRAMES_LOADED, {i, total, MakeFrameThumbnail(run, path, i), false});
    // The end marker is sent even after a cancel or when there are no frames, so the page always
    // learns the load has stopped.
    outbox.Deliver(run, hwnd, WM_FRAMES_LOADED, {total, total, {}, true});
}

void CExtractPage::TakeLoadedFrames(WPARAM generation)
{
    for (LoadedFrame& frame : m_outbox.Take(m_loader, generation)) {
        if (frame.end) {
            m_wndProgress->hide();
            m_bLoaded = true;
            // The end marker is the thread's last delivery, so the page can join the thread here.
            m_loader.Join();
            continue;
        }
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(frame.thumbnail)),
                                         LoadStringRes(IDS_FRAME_ITEM).arg(frame.index + 1));
        // Frames start ticked, so by default every frame is extracted.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        m_wndList->addItem(item);
        // Progress is the index scaled to 100: frame index 1 of 3 gives 33.
        m_wndProgress->setValue(MulDiv(frame.index, 100, frame.total));
    }
}

void CExtractPage::CheckAll()
{
    for (int i = 0; i < m_wndList->count(); ++i)
        m_wndList->item(i)->setCheckState(Qt::Checked);
}

void CExtractPage::OnAllFrames()
{
    m_radioAll->setChecked(true);
    m_radioRange->setChecked(false);
    m_radioList->setChecked(false);
    m_editRange->setEnabled(false);
    m_editList->setEnabled(false);
    CheckAll();
}

void CExtractPage::OnItemDoubleClicked(QListWidgetItem* item)
{
    const bool wasChecked = item->checkState() == Qt::Checked;
    item->setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
    // Unticking clears the all-frames radio; ticking again does not restore it.
    if (wasChecked)
        m_radioAll->setChecked(false);
}

bool CExtractPage::eventFilter(QObject* watched, QEvent* e)
{
    // A click that hits no frame ticks them all.
    if (watched == m_wndList->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (!m_wndList->itemAt(mouse->position().toPoint()))
            CheckAll();
    }
    // The event is passed on, so the list still handles the click.
    return CBatchWizardPage::eventFilter(watched, e);
}

bool CExtractPage::OnWizardNext()
{
    // Refused silently while frames are still loading.
    if (!m_bLoaded)
        return false;
    m_pJob->m_frames.clear();
    // List rows are added in frame order, so a row's position is its frame index.
    for (int i = 0; i < m_wndList->count(); ++i) {
        if (m_wndList->item(i)->checkState() == Qt::Checked)
            m_pJob->m_frames.push_back(i);
    }
    if (m_pJob->m_frames.empty()) {
        CPlainMessageBox::Show(this, QMessageBox::Warning, LoadStringRes(IDS_BATCH_APP_TITLE), LoadStringRes(IDS_NO_FRAME_SELECTED));
        return false;
    }
    // The path is added to the sources only after at least one frame is ticked.
    m_pJob->m_sources.append(m_strPath);
    return true;
}
