#include "browser/core/ThumbWorker.h"

#include <algorithm>

CThumbWorker::CThumbWorker(Params params, std::vector<ThumbJob> jobs)
    : m_p(params), m_jobs(std::move(jobs)), m_claimed(new std::atomic<bool>[m_jobs.size() + 1])
{
    for (std::size_t i = 0; i < m_jobs.size(); ++i)
        m_claimed[i].store(false);
    m_p.threads = std::max(1, m_p.threads);
}

CThumbWorker::~CThumbWorker()
{
    Stop();
}

void CThumbWorker::Start()
{
    m_running.store(m_p.threads);
    for (int t = 0; t < m_p.threads; ++t)
        m_threads.emplace_back([this] { Run(); });
}

void CThumbWorker::Stop()
{
    m_stop.store(true);
    {
        std::lock_guard lock(m_decodingMutex);
        for (CImageEx* image : m_decoding)
            image->bCancel.store(1);
    }
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

void CThumbWorker::SetVisibleRange(int first, int last)
{
    m_visibleFirst.store(first);
    m_visibleLast.store(last);
}

std::vector<std::unique_ptr<ThumbResult>> CThumbWorker::TakeResults()
{
    std::lock_guard lock(m_resultMutex);
    m_announced = false;
    return std::move(m_results);
}

int CThumbWorker::NextJob(int pass, RGBQUAD* canvas)
{
    const int n = static_cast<int>(m_jobs.size());
    const auto take = [&](int i) {
        if (i < 0 || i >= n || !m_jobs[i].key || int(m_jobs[i].folder) != pass)
            return false;
        bool expected = false;
        return m_claimed[i].compare_exchange_strong(expected, true);
    };
    const bool prepare = m_p.mode == PREPARE;
    if (prepare) {
        // The range is read again for each candidate, so a scroll moves the end of the walk.
        for (int i = std::max(0, m_visibleFirst.load()); i <= m_visibleLast.load() && i < n; ++i) {
            if (m_stop.load())
                return -1;
            if (take(i)) {
                *canvas = RGBQUAD{230, 230, 230, 0};
                return i;
            }
        }
    }
    for (;;) {
        const int i = m_nextInOrder[pass].fetch_add(1);
        if (i >= n || m_stop.load())
            return -1;
        if (take(i)) {
            const BYTE grey = prepare ? 200 : 0;
            *canvas = RGBQUAD{grey, grey, grey, 0};
            return i;
        }
    }
}

void CThumbWorker::Run()
{
    for (int pass = 0; pass < 2 && !m_stop.load(); ++pass) {
        RGBQUAD canvas{};
        for (int i = NextJob(pass, &canvas); i >= 0; i = NextJob(pass, &canvas))
            Serve(i, pass, canvas);
    }
    if (m_running.fetch_sub(1) == 1) {
        m_finished.store(true);
        if (!m_stop.load())
            PostMessage(m_p.target, m_p.msgDone, m_p.generation, 0);
    }
}

void CThumbWorker::Serve(int index, int pass, RGBQUAD canvas)
{
    const ThumbJob& job = m_jobs[index];
    auto result = std::make_unique<ThumbResult>();
    result->key = job.key;
    result->index = index;
    if (pass == 1) {
        static const CxImage kNoPicture;
        MakeFolderThumbnail(job.path, m_p.folderPicture ? *m_p.folderPicture : kNoPicture, m_p.boxW,
                            m_p.boxH, m_p.folderPictures, result->image, &m_stop);
    } else {
        {
            std::lock_guard lock(m_decodingMutex);
            if (m_stop.load())
                return;
            m_decoding.push_back(&result->image);
        }
        const bool ok = MakeFileThumbnail(job.path, job.width, job.height, m_p.boxW, m_p.boxH,
                                          canvas, result->image);
        {
            std::lock_guard lock(m_decodingMutex);
            m_decoding.erase(std::find(m_decoding.begin(), m_decoding.end(), &result->image));
        }
        if (!ok && result->image.bCancel.load())
            return;
    }
    if (m_stop.load())
        return;
    Publish(std::move(result));
}

void CThumbWorker::Publish(std::unique_ptr<ThumbResult> result)
{
    bool announce = false;
    {
        std::lock_guard lock(m_resultMutex);
        m_results.push_back(std::move(result));
        announce = !m_announced;
        m_announced = true;
    }
    if (announce)
        PostMessage(m_p.target, m_p.msgResult, m_p.generation, 0);
}
