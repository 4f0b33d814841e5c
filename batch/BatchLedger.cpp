/*
 * Implements the ledger on one mutex and three condition variables: m_settled wakes workers in
 * WaitOutput, m_changed wakes the pool thread in TakeReport, and m_turns wakes Take and WaitAlone.
 * A worker takes an item with Take, records its load outcome, failures, notes, count and rows, may
 * wait for its output before saving, and ends it with Finished. The pool thread drains TakeReport
 * until AllReported. Take and WaitAlone wake every kCancelPollMs so that they see a cancel, which
 * sends no notify.
 */
#include "batch/BatchLedger.h"

#include "res/StringTable.h"

#include <QFileInfo>

#include <chrono>

CBatchLedger::CBatchLedger(CBatchJob& job, QStringList paths, BatchNumbering numbering)
    : m_job(job), m_paths(paths.begin(), paths.end()), m_numbering(numbering), m_slots(m_paths.size())
{
    for (const QString& path : m_paths)
        m_sourceKeys.insert(Key(path));
}

// Existing files compare by their resolved path, so a link and the file it points to meet. A
// target not yet written has no canonical path and compares by its absolute path.
QString CBatchLedger::Key(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

int CBatchLedger::Take()
{
    int item = -1;
    {
        std::unique_lock lock(m_mutex);
        // The timed wait lets a cancel release workers parked behind an item that is working
        // alone.
        while (AloneBlocksTaking() && m_job.m_bRunning)
            m_turns.wait_for(lock, std::chrono::milliseconds(kCancelPollMs));
        if (m_taken >= Count() || !m_job.m_bRunning)
            return -1;
        item = m_taken++;
        ++m_inHand;
    }
    // The item may be the one shown next, whose start the report is waiting to hand on.
    m_changed.notify_all();
    return item;
}

void CBatchLedger::Loaded(int item, bool loaded)
{
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots[static_cast<std::size_t>(item)];
        // Only the first outcome counts. MarkAwaitingTurn resets an unsettled item to pending so
        // that its turn alone can report again.
        if (slot.load != Load::kPending)
            return;
        slot.load = loaded ? Load::kLoaded : Load::kFailed;
        Settle();
    }
    m_settled.notify_all();
}

// Gives numbers and targets to the items whose earlier items have all loaded or failed.
void CBatchLedger::Settle()
{
    while (m_settledCount < Count()) {
        Slot& slot = m_slots[static_cast<std::size_t>(m_settledCount)];
        // An unfinished load stops settling here, so later items wait even if they loaded first.
        if (slot.load == Load::kPending)
            return;
        if (slot.load == Load::kLoaded) {
            ++m_loadedCount;
            // Loads of ok, failed, ok give the numbers 1, none, 2 under kLoadedCount and 1, none,
            // 3 under kPosition.
            slot.number = m_numbering == BatchNumbering::kPosition ? m_settledCount + 1 : m_loadedCount;
            if (m_numbering != BatchNumbering::kInPlace)
                Claim(slot, m_settledCount);
        }
        ++m_settledCount;
    }
}

// The first loaded item with a target has it; a later one with the same target, or one whose
// target is a source, is refused unless the naming writes over the sources.
void CBatchLedger::Claim(Slot& slot, int item)
{
    slot.target = m_job.BuildOutputName(Path(item), slot.number);
    if (m_job.m_nNaming == kNamingOverwrite)
        return;
    const QString key = Key(slot.target);
    // A second claim of a key makes insert return false. Because of the short circuit, a target
    // that is a source never enters m_claimedKeys.
    slot.refused = m_sourceKeys.count(key) || !m_claimedKeys.insert(key).second;
}

void CBatchLedger::Fail(int item, const QString& reason)
{
    std::lock_guard lock(m_mutex);
    m_slots[static_cast<std::size_t>(item)].failures.push_back(reason);
}

void CBatchLedger::Note(int item, const QString& note)
{
    std::lock_guard lock(m_mutex);
    m_slots[static_cast<std::size_t>(item)].notes.push_back(note);
}

void CBatchLedger::Count(int item)
{
    std::lock_guard lock(m_mutex);
    m_slots[static_cast<std::size_t>(item)].counts = true;
}

void CBatchLedger::Rows(int item, int done, int total)
{
    bool shown = false;
    {
        std::lock_guard lock(m_mutex);
        m_slots[static_cast<std::size_t>(item)].rows.emplace_back(done, total);
        // Only rows of the item the report shows wake it; rows of later items wait until the
        // report reaches them.
        shown = item == m_reported;
    }
    if (shown)
        m_changed.notify_all();
}

void CBatchLedger::Finished(int item)
{
    // An item that ends without an outcome counts as not loaded, which also lets the items after
    // it settle.
    Loaded(item, false);
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots[static_cast<std::size_t>(item)];
        slot.finished = true;
        --m_inHand;
        if (slot.counts)
            ++m_done;
    }
    m_changed.notify_all();
    m_turns.notify_all();
}

bool CBatchLedger::OthersInHand()
{
    std::lock_guard lock(m_mutex);
    return m_inHand > 1;
}

void CBatchLedger::AwaitTurnAlone(int item)
{
    {
        std::lock_guard lock(m_mutex);
        MarkAwaitingTurn(item);
    }
    // An item after it waiting for its output is to wait for a turn of its own.
    m_settled.notify_all();
}

void CBatchLedger::MarkAwaitingTurn(int item)
{
    Slot& slot = m_slots[static_cast<std::size_t>(item)];
    if (slot.awaitsTurn)
        return;
    slot.awaitsTurn = true;
    ++m_awaitingTurns;
    // The turn alone decides again whether the item counts. An unsettled item also loads again,
    // while a settled one keeps its number and target.
    slot.counts = false;
    if (item >= m_settledCount)
        slot.load = Load::kPending;
}

bool CBatchLedger::EarlierAwaitsTurn(int item) const
{
    // Only unsettled items can still change the numbering.
    for (int earlier = m_settledCount; earlier < item; ++earlier)
        if (m_slots[static_cast<std::size_t>(earlier)].awaitsTurn)
            return true;
    return false;
}

bool CBatchLedger::WaitAlone(int item)
{
    std::unique_lock lock(m_mutex);
    m_waitingAlone.insert(item);
    // A new waiter may complete the count that another waiter's turn needs.
    m_turns.notify_all();
    const auto turn = [&] {
        // With items 2 and 5 waiting and only those two in hand, item 2 goes first once no item
        // runs alone.
        return m_alone < 0 && *m_waitingAlone.begin() == item && m_inHand == static_cast<int>(m_waitingAlone.size());
    };
    while (!turn() && m_job.m_bRunning)
        m_turns.wait_for(lock, std::chrono::milliseconds(kCancelPollMs));
    m_waitingAlone.erase(item);
    m_slots[static_cast<std::size_t>(item)].awaitsTurn = false;
    --m_awaitingTurns;
    const bool granted = m_job.m_bRunning != 0;
    if (granted)
        m_alone = item;
    m_turns.notify_all();
    return granted;
}

void CBatchLedger::EndAlone()
{
    {
        std::lock_guard lock(m_mutex);
        m_alone = -1;
    }
    m_turns.notify_all();
}

std::optional<CBatchLedger::Output> CBatchLedger::WaitOutput(int item)
{
    std::unique_lock lock(m_mutex);
    // The wait ends when every earlier item has settled (each settles at its Finished at the
    // latest) or when one of them awaits a turn.
    m_settled.wait(lock, [&] { return m_settledCount > item || EarlierAwaitsTurn(item); });
    if (m_settledCount <= item) {
        MarkAwaitingTurn(item);
        return std::nullopt;
    }
    Slot& slot = m_slots[static_cast<std::size_t>(item)];
    if (!slot.refused)
        return Output{slot.number, slot.target};
    // The number is still returned; only the path is withheld.
    slot.failures.push_back(LoadStringRes(38902, QStringLiteral("Not saved: %1 would replace a source picture or "
                                                                 "another result of this run."))
                                .arg(slot.target));
    return Output{slot.number, QString()};
}

CBatchLedger::Report CBatchLedger::TakeReport(int ms)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [this] {
        if (m_done != m_doneReported)
            return true;
        if (m_reported >= m_taken)
            return false;
        const Slot& shown = m_slots[static_cast<std::size_t>(m_reported)];
        // The report is ready when the shown item's start has not been handed on yet, it has
        // ended, or it has rows waiting.
        return m_started < m_reported || shown.finished || !shown.rows.empty();
    };
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), ready);
    Report report;
    if (m_done != m_doneReported)
        report.done = m_doneReported = m_done;
    for (; m_reported < m_taken; ++m_reported) {
        Slot& slot = m_slots[static_cast<std::size_t>(m_reported)];
        Report::Item& item = report.items.emplace_back();
        item.path = Path(m_reported);
        item.started = m_started < m_reported;
        m_started = m_reported;
        item.rows = std::exchange(slot.rows, {});
        // An unfinished item stays shown, and its later rows come in the next report with started
        // false.
        if (!slot.finished)
            break;
        item.loaded = slot.load == Load::kLoaded;
        // A failed item, or one that did not count, reports the number of the last item that did.
        if (item.loaded && slot.counts)
            m_lastNumber = slot.number;
        item.number = m_lastNumber;
        item.failures = std::move(slot.failures);
        item.notes = std::move(slot.notes);
    }
    return report;
}

bool CBatchLedger::AllReported()
{
    std::lock_guard lock(m_mutex);
    return m_reported == m_taken;
}
