/*
 * Carries one batch item through its load, checks and save on the worker's thread, reporting each
 * outcome to the ledger under the item's index. The constructor points a thread-local at the item
 * so that the static row callback, which is given no item, can find it. The destructor clears that
 * pointer and tells the ledger the item finished, unless a turn alone is pending. Pictures and
 * their cancel scopes live in deques, so a reference from NewImage stays valid as more are made.
 */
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
    // Scopes go before pictures, so no cancel scope outlives the flag of the picture it watches.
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
        Fail(image);
    // An item to be worked on again alone gives the outcome of its load on that turn.
    if (!m_retryAlone)
        m_ledger.Loaded(m_index, loaded);
    return loaded;
}

void CBatchItem::Fail(const QString& reason, ImageFailure kind)
{
    if (m_retryAlone)
        return;
    // Running out of memory beside items still in hand becomes a wait for a turn alone; on a
    // kAlone turn, or with nothing else in hand, it is an ordinary failure.
    if (m_turn == kBesideOthers && kind == ImageFailure::kOutOfMemory && m_ledger.OthersInHand()) {
        m_retryAlone = true;
        m_ledger.AwaitTurnAlone(m_index);
        return;
    }
    m_ledger.Fail(m_index, reason);
}

void CBatchItem::Fail(const CxImage& image)
{
    Fail(QString::fromUtf8(image.GetLastError()), image.GetLastFailure());
}

void CBatchItem::Saved(const CxImage& image)
{
    const QString notes = QString::fromStdString(image.GetSaveNotes());
    for (const QString& note : notes.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        m_ledger.Note(m_index, note);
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
        Fail(image);
    return done;
}

bool CBatchItem::SaveOutput(const CImageEx& image)
{
    if (!Running())
        return false;
    const std::optional<CBatchLedger::Output> output = m_ledger.WaitOutput(m_index);
    // No output means an earlier item went to a turn alone; this item then follows it.
    if (!output) {
        m_retryAlone = true;
        return false;
    }
    // An earlier load stopped by a cancel settles this number too early: look again.
    if (!Running())
        return false;
    Count();
    if (output->target.isEmpty())
        return false;
    if (!image.Save(output->target.toStdString(), static_cast<DWORD>(m_ledger.Job().m_nFormat))) {
        Fail(image);
        return false;
    }
    Saved(image);
    return true;
}
