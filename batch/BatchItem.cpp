#include "batch/BatchItem.h"

namespace {

// The item the worker on this thread works on, for the row reports of its pictures.
thread_local const CBatchItem* t_item = nullptr;

} // namespace

CBatchItem::CBatchItem(CBatchLedger& ledger, CTaskRun& run, int index, Turn turn)
    : m_ledger(ledger), m_run(run), m_index(index), m_turn(turn)
{
    t_item = this;
}

CBatchItem::~CBatchItem()
{
    t_item = nullptr;
    m_scopes.clear();
    m_images.clear();
    if (!m_retryAlone)
        m_ledger.Finished(m_index);
}

bool CBatchItem::Running() const
{
    return m_ledger.Job().m_bRunning != 0;
}

CImageEx& CBatchItem::NewImage()
{
    CImageEx& image = m_images.emplace_back();
    m_scopes.emplace_back(m_run, image.bCancel);
    image.pfnProgress = m_ledger.Job().m_pfnOnRows ? OnRows : nullptr;
    return image;
}

bool CBatchItem::Load(CImageEx& image, BYTE reduction)
{
    image.SetJpegScale(reduction);
    const bool loaded = image.LoadByExtension(Path());
    if (!loaded && Running())
        Fail(QString::fromUtf8(image.GetLastError()));
    m_ledger.Loaded(m_index, loaded);
    return loaded;
}

void CBatchItem::Fail(const QString& reason)
{
    if (m_retryAlone)
        return;
    if (m_turn == kBesideOthers && reason == QLatin1String(kOutOfMemory) && m_ledger.OthersInHand()) {
        m_retryAlone = true;
        // It takes its number now, whatever step failed: the files after it must not wait for
        // its load while it waits for them to end. The first outcome given counts.
        m_ledger.Loaded(m_index, true);
        return;
    }
    m_ledger.Fail(m_index, reason);
}

int CBatchItem::OnRows(int done, int total)
{
    if (t_item)
        t_item->m_ledger.Rows(t_item->m_index, done, total);
    return 0;
}

bool CBatchItem::Check(bool done, const CImageEx& image)
{
    if (!done && Running())
        Fail(QString::fromUtf8(image.GetLastError()));
    return done;
}

bool CBatchItem::SaveOutput(const CImageEx& image)
{
    if (!Running())
        return false;
    const CBatchLedger::Output output = m_ledger.WaitOutput(m_index);
    // An earlier load stopped by a cancel settles this number too early: look again.
    if (!Running())
        return false;
    Count();
    if (output.target.isEmpty())
        return false;
    if (!image.Save(output.target.toStdString(), static_cast<DWORD>(m_ledger.Job().m_nFormat))) {
        Fail(QString::fromUtf8(image.GetLastError()));
        return false;
    }
    return true;
}
