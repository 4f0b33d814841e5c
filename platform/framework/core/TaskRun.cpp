/*
 * Carries a run's cancellation to its worker. Cancel sets the atomic flag, raises every scoped
 * cancel byte and wakes a waiting question, with the last two done under m_mutex. Ask posts a
 * question and waits on m_answered until Answer fills m_answer or the run is cancelled.
 */
#include "platform/framework/core/TaskRun.h"

#include <algorithm>

void CTaskRun::Cancel()
{
    // The flag is set before the lock so polling workers see it at once; Ask and CancelScope check
    // it again under m_mutex.
    m_cancelled.store(true);
    std::lock_guard lock(m_mutex);
    for (std::atomic<BYTE>* byte : m_scoped)
        byte->store(1);
    m_answered.notify_all();
}

bool CTaskRun::Post(HWND target, UINT message, LPARAM lParam) const
{
    return PostMessage(target, message, m_generation, lParam);
}

int CTaskRun::Ask(HWND target, UINT message, LPARAM lParam, int ifStopped)
{
    // Holds each asker until the previous question is over, so m_answer belongs to one question at
    // a time.
    std::lock_guard one(m_oneQuestion);
    std::unique_lock lock(m_mutex);
    if (m_cancelled.load())
        return ifStopped;
    // Clears the answer left by an earlier question.
    m_answer.reset();
    m_asking = true;
    // When the post fails, the wait is skipped and the call returns ifStopped.
    if (Post(target, message, lParam))
        m_answered.wait(lock, [this] { return m_answer.has_value() || m_cancelled.load(); });
    m_asking = false;
    return m_answer.value_or(ifStopped);
}

bool CTaskRun::Answer(int answer)
{
    std::lock_guard lock(m_mutex);
    // A late or repeated answer is refused.
    if (!m_asking || m_answer)
        return false;
    m_answer = answer;
    m_answered.notify_all();
    return true;
}

CTaskRun::CancelScope::CancelScope(CTaskRun& run, std::atomic<BYTE>& cancelByte) : m_run(run), m_byte(cancelByte)
{
    std::lock_guard lock(m_run.m_mutex);
    m_run.m_scoped.push_back(&m_byte);
    // Checked under the lock that Cancel takes, so a cancel is never missed.
    if (m_run.m_cancelled.load())
        m_byte.store(1);
}

CTaskRun::CancelScope::~CancelScope()
{
    std::lock_guard lock(m_run.m_mutex);
    auto& scoped = m_run.m_scoped;
    // Each scope pushed its own pointer in its constructor, so find locates it here.
    scoped.erase(std::find(scoped.begin(), scoped.end(), &m_byte));
}
