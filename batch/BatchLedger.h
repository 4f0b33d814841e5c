#pragma once
// What the workers of one batch run share: which item comes next, the output number and
// target of every item, the failures and the row reports, so that a run on several workers
// writes and reports exactly what a run on one would.
//
// An item's number and target depend on the items before it (a file that fails to load takes
// no number, and of two items with one target the earlier wins), so they are settled in item
// order as the loads of the earlier items end; a worker waits for them only when it saves.
// The worker that took an item records its load outcome, its failures, the notes on its saved
// output and its end; the thread that runs the pool reads them back in item order. All members
// are thread-safe.
//
// An item that ran out of memory while other items were in hand is worked on again alone: no
// new item starts until it has had its turn, which comes when every other item in hand has
// ended or waits for a turn of its own. Its load outcome is the one of that turn, so an item
// after it that wants its output meanwhile waits for a turn of its own too.

#include "batch/BatchJob.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// How an item's output is numbered and named.
enum class BatchNumbering {
    kLoadedCount,   // the loaded items up to this one: files that fail to load take no number
    kPosition,      // its place in the list: files that fail use up their number
    kInPlace,       // as kLoadedCount, but each file is written over itself, never to a target
};

class CBatchLedger {
public:
    CBatchLedger(CBatchJob& job, QStringList paths, BatchNumbering numbering);

    CBatchJob& Job() const { return m_job; }
    int Count() const { return static_cast<int>(m_paths.size()); }
    const QString& Path(int item) const { return m_paths[static_cast<std::size_t>(item)]; }

    // How often the waits of the run's threads look at its cancel.
    static constexpr int kCancelPollMs = 10;

    // The next item to work on, in list order; -1 when none is left or the run was cancelled.
    // Waits while an item is being worked on alone or waits to be.
    int Take();

    // Worker side, for an item it took. The first outcome counts (for an item to be worked on
    // again alone, the first of that turn); an item that ends without one counts as not loaded.
    void Loaded(int item, bool loaded);
    void Fail(int item, const QString& reason);
    // What the user should still know of the item's saved output.
    void Note(int item, const QString& note);
    // The item takes its number in the progress report.
    void Count(int item);
    void Rows(int item, int done, int total);
    void Finished(int item);

    // Whether items other than the caller's are in hand.
    bool OthersInHand();
    // `item` (in hand) is to be worked on again alone: the outcome of its load and whether it
    // took its number are those of that turn, unless its number was given already.
    void AwaitTurnAlone(int item);
    // Waits until `item` (in hand) may be worked on alone, lowest item first; false when the
    // run was cancelled meanwhile. EndAlone lets the other workers go on.
    bool WaitAlone(int item);
    void EndAlone();

    // Waits until the items before `item` have loaded or failed, then gives its output
    // number, and its output path or an empty path when that would replace a source or the
    // output of an earlier item (the refusal is recorded). Nothing when an item before it
    // awaits its turn alone: `item` then awaits a turn of its own (AwaitTurnAlone).
    struct Output {
        int number = 0;
        QString target;
    };
    std::optional<Output> WaitOutput(int item);

    // Pool side: what happened since the last call, handed on in item order: the item shown
    // (the first not yet handed on) and, when it has finished, the items after it up to the
    // first that has not, each with the row reports it made since it was last handed on (an
    // item worked on before it is shown brings those it made meanwhile). Waits at most `ms`
    // for something to happen to the item shown or for another item to end.
    struct Report {
        struct Item {
            QString path;
            bool started = false;   // first handed on: its start goes before its rows
            std::vector<std::pair<int, int>> rows;
            // Set once the item has finished.
            bool loaded = false;
            int number = 0;
            std::vector<QString> failures;
            std::vector<QString> notes;
        };
        std::vector<Item> items;
        // Items that have ended with their number taken, in whatever order they ended, when
        // more have than at the last report.
        std::optional<int> done;
    };
    Report TakeReport(int ms);
    // Every item taken has finished and been handed on.
    bool AllReported();

private:
    enum class Load { kPending, kLoaded, kFailed };
    struct Slot {
        Load load = Load::kPending;
        bool counts = false;
        bool finished = false;
        int number = 0;
        QString target;
        bool refused = false;
        bool awaitsTurn = false;   // to be worked on again alone, its turn not yet begun
        std::vector<QString> failures;
        std::vector<QString> notes;
        std::vector<std::pair<int, int>> rows;   // not yet handed on
    };

    void Settle();
    bool AloneBlocksTaking() const { return m_alone >= 0 || m_awaitingTurns > 0; }
    void MarkAwaitingTurn(int item);
    bool EarlierAwaitsTurn(int item) const;
    void Claim(Slot& slot, int item);
    static QString Key(const QString& path);

    CBatchJob& m_job;
    const std::vector<QString> m_paths;
    const BatchNumbering m_numbering;

    std::mutex m_mutex;   // guards what follows
    std::condition_variable m_settled;
    std::condition_variable m_changed;
    std::condition_variable m_turns;   // an item ended, or a turn alone began or ended
    std::vector<Slot> m_slots;
    int m_taken = 0;
    int m_settledCount = 0;   // items whose number and target are known
    int m_loadedCount = 0;    // loaded items among them
    int m_reported = 0;       // items handed on to the report
    int m_started = -1;       // the last item whose start was handed on
    int m_lastNumber = 0;     // number of the last item reported
    int m_inHand = 0;         // items taken that have not finished
    int m_done = 0;           // finished items that took their number
    int m_doneReported = 0;
    int m_alone = -1;         // the item worked on alone, if any
    int m_awaitingTurns = 0;  // items whose turn alone has not begun
    std::set<int> m_waitingAlone;   // those of them whose pictures are gone
    std::set<QString> m_sourceKeys;
    std::set<QString> m_claimedKeys;
};
