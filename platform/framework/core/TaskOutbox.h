#pragma once
// Values a background task hands to the interface thread, with the message that announces
// them. The worker delivers; the first value after a take posts the message (wParam = the
// run's generation), later ones ride along until the interface takes them all. Values of a
// run that was stopped or replaced are never handed out.

#include "platform/framework/core/BackgroundTask.h"

#include <mutex>
#include <utility>
#include <vector>

template <class T>
class CTaskOutbox {
public:
    // Worker: queues the value and, when nothing of this run was waiting, announces it.
    void Deliver(CTaskRun& run, HWND target, UINT message, T value)
    {
        bool announce = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_generation != run.Generation()) {
                m_values.clear();
                m_generation = run.Generation();
            }
            announce = m_values.empty();
            m_values.push_back(std::move(value));
        }
        if (announce)
            run.Post(target, message);
    }

    // Interface thread, on the announcement: everything waiting, in delivery order; nothing
    // when `generation` is not the task's current run.
    std::vector<T> Take(const CBackgroundTask& task, WPARAM generation)
    {
        std::lock_guard lock(m_mutex);
        if (!task.IsCurrent(generation) || generation != m_generation)
            return {};
        return std::exchange(m_values, {});
    }

private:
    std::mutex m_mutex;
    unsigned m_generation = 0;
    std::vector<T> m_values;
};
