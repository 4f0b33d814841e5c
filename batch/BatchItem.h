#pragma once
// One item of a batch run as the worker that took it sees it: its place and path, the
// pictures it decodes and transforms (a cancel of the run stops them within a row), its load,
// its failures and its save under the number and target the run settles for it.
//
// Made and destroyed on the worker's thread; while it lives, the row reports of its pictures,
// from their loads on, go to the progress of the run as the job's row callback asks.
//
// An item that runs out of memory while other items are in hand is not failed: the run works
// on it again alone (RetryAlone), as a second CBatchItem of the same index. So is an item whose
// output waits on an earlier item that is to be worked on again alone.

#include "batch/BatchLedger.h"
#include "platform/framework/core/TaskRun.h"

#include <deque>

class CBatchItem {
public:
    enum Turn { kBesideOthers, kAlone };
    CBatchItem(CBatchLedger& ledger, CTaskRun& run, int index, Turn turn = kBesideOthers);
    // Tells the run the item has ended, unless it is to be worked on again alone.
    ~CBatchItem();
    CBatchItem(const CBatchItem&) = delete;
    CBatchItem& operator=(const CBatchItem&) = delete;

    int Index() const { return m_index; }
    const QString& Path() const { return m_ledger.Path(m_index); }
    bool Running() const;

    // A new empty picture that lives as long as the item, under the run's cancel, whose row
    // reports go to the progress of the run.
    CImageEx& NewImage();
    // Loads the item's file into `image` (made by NewImage) after setting its decode scale
    // to `reduction` (0: full size); a failure is recorded.
    bool Load(CImageEx& image, BYTE reduction = 0);
    // Records why the item failed; a failure for memory beside other items instead asks for a
    // turn alone, and nothing more is recorded for this attempt.
    void Fail(const QString& reason, ImageFailure kind = ImageFailure::kOther);
    // The same with the kit's last error of `image`.
    void Fail(const CxImage& image);
    // Records the kit's notes on the save `image` just made for the item, one line each.
    void Saved(const CxImage& image);
    bool RetryAlone() const { return m_retryAlone; }
    // Passes `done` on; a step that failed while the run goes on fails the item with the
    // kit's text, so nothing is saved for it.
    bool Check(bool done, const CImageEx& image);
    // The item takes its number in the progress report.
    void Count() { m_ledger.Count(m_index); }
    // Saves the result under the item's target unless the run was cancelled; counts the item
    // when it was still running. False when nothing was written (cancelled, refused or failed,
    // the last two recorded; or left for a turn alone after an earlier item's).
    bool SaveOutput(const CImageEx& image);

private:
    static int OnRows(int done, int total);

    CBatchLedger& m_ledger;
    CTaskRun& m_run;
    const int m_index;
    const Turn m_turn;
    bool m_retryAlone = false;
    // Scopes after pictures, so that a scope always ends before its picture.
    std::deque<CImageEx> m_images;
    std::deque<CTaskRun::CancelScope> m_scopes;
};
