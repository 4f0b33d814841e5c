/*
 * Turns inotify events into DirNotice values through one queue. Handle files each event in
 * m_pending, Release moves due notices out in order, and Remember keeps each watch's snapshot in
 * step with what was reported. A rename's first half at the front blocks everything after it until
 * its partner or its hold time arrives. Wait sleeps on the inotify descriptor and an eventfd, and
 * Take then drains the kernel and releases what is due.
 */
#include "platform/dirwatch/DirWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Every watch asks for the same events; which of them a caller wants is its own business.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

DirWatch::DirWatch()
{
    // The wake-up is only set up when inotify is; either failure makes every Add return the
    // negative errno.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_setupError = errno;
        return;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        m_setupError = errno;
}

DirWatch::~DirWatch()
{
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    if (m_fd >= 0)
        close(m_fd);
}

int DirWatch::Add(const std::string& folder)
{
    if (m_setupError)
        return -m_setupError;
    // The kernel gives the same number for a folder already watched through another path, so the
    // entry may exist already.
    const int wd = inotify_add_watch(m_fd, folder.c_str(), kMask);
    if (wd < 0)
        return -errno;
    Watch& watch = m_watches[wd];
    // A fresh baseline is taken on first use or when the kernel watch had ended; otherwise the
    // existing snapshot stays.
    if (watch.uses == 0 || watch.gone) {
        watch.folder = folder;
        watch.gone = false;
        watch.known.Scan(folder);
    }
    ++watch.uses;
    return wd;
}

void DirWatch::Remove(int wd)
{
    const auto it = m_watches.find(wd);
    if (it == m_watches.end() || --it->second.uses > 0)
        return;
    // A gone watch was already dropped by the kernel or by Handle.
    if (!it->second.gone)
        inotify_rm_watch(m_fd, wd);
    m_watches.erase(it);
    std::erase_if(m_pending, [wd](const Pending& p) { return p.notice.wd == wd; });
}

int DirWatch::Uses(int wd) const
{
    const auto it = m_watches.find(wd);
    return it == m_watches.end() ? 0 : it->second.uses;
}

void DirWatch::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

bool DirWatch::Wait(std::chrono::milliseconds limit)
{
    using namespace std::chrono;
    long long timeout = limit.count() < 0 ? -1 : limit.count();
    if (!m_pending.empty()) {
        // Round up, so that the wait does not end just before the held half falls due.
        const auto left = ceil<milliseconds>(m_pending.front().due - steady_clock::now()).count();
        // A front that is not held is ready now, so the poll does not block.
        const long long due = m_pending.front().holding ? std::max<long long>(left, 0) : 0;
        timeout = timeout < 0 ? due : std::min(timeout, due);
    }
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    // Capped at 2^30 ms so the value fits poll's int argument.
    if (poll(fds, 2, static_cast<int>(std::min<long long>(timeout, 1 << 30))) <= 0)
        return false;
    if (!(fds[1].revents & POLLIN))
        return false;
    std::uint64_t count = 0;
    // Reading the eventfd resets its counter, so several Wake calls end one Wait.
    [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    return true;
}

void DirWatch::Take(std::vector<DirNotice>& out)
{
    ReadKernel(out);
    Release(out, false);
}

void DirWatch::ReadKernel(std::vector<DirNotice>& out)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        // The descriptor is non-blocking: the loop ends once the kernel queue is empty.
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            Handle(*ev, out);
            // Each event is its header followed by len bytes of NUL-padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
}

void DirWatch::Handle(const inotify_event& ev, std::vector<DirNotice>& out)
{
    if (ev.mask & IN_Q_OVERFLOW) {
        Overflowed(out);
        return;
    }
    const auto it = m_watches.find(ev.wd);
    if (it == m_watches.end() || it->second.gone)
        return;
    // Setting gone makes the IN_IGNORED that follows a deletion or unmount stop at the check
    // above, so each folder ends with one notice.
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        if (ev.mask & IN_MOVE_SELF)
            inotify_rm_watch(m_fd, ev.wd);
        EndWatch(ev.wd, ev.mask & IN_UNMOUNT ? DirChange::Unmounted : DirChange::Gone);
        return;
    }
    if (ev.len == 0)
        return; // a change of the folder's own attributes

    DirNotice notice;
    notice.wd = ev.wd;
    notice.isDir = (ev.mask & IN_ISDIR) != 0;
    // The name is padded with NULs up to len; strnlen keeps only the name.
    notice.name.assign(ev.name, strnlen(ev.name, ev.len));

    if (ev.mask & IN_MOVED_FROM) {
        notice.change = DirChange::Renamed;
        // Held until kRenameHold has passed; Release reports it as removed if no partner arrives.
        m_pending.push_back({std::move(notice), ev.cookie, true,
                             std::chrono::steady_clock::now() + kRenameHold});
        return;
    }
    if (ev.mask & IN_MOVED_TO) {
        const auto half = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) {
            return p.holding && p.cookie == ev.cookie;
        });
        notice.change = DirChange::Added;
        if (half != m_pending.end()) {
            // No longer held, so Release lets it and what follows go.
            half->holding = false;
            if (half->notice.wd == ev.wd) {
                half->notice.newName = std::move(notice.name);
                return;
            }
            // Moved between two watched folders: gone from one, new in the other.
            half->notice.change = DirChange::Removed;
        }
        m_pending.push_back({std::move(notice), 0, false, {}});
        return;
    }
    if (ev.mask & IN_CREATE)
        notice.change = DirChange::Added;
    else if (ev.mask & IN_DELETE)
        notice.change = DirChange::Removed;
    else if (ev.mask & IN_CLOSE_WRITE)
        notice.change = DirChange::Written;
    else if (ev.mask & IN_ATTRIB)
        notice.change = DirChange::Attributes;
    else
        return;
    m_pending.push_back({std::move(notice), 0, false, {}});
}

void DirWatch::EndWatch(int wd, DirChange why)
{
    m_watches[wd].gone = true;
    DirNotice notice;
    notice.wd = wd;
    notice.change = why;
    notice.isDir = true;
    // Queued behind earlier notices rather than output at once, so order is kept.
    m_pending.push_back({std::move(notice), 0, false, {}});
}

void DirWatch::Overflowed(std::vector<DirNotice>& out)
{
    // Whatever was queued before the overflow is sound; the partner of a held half may be
    // among the lost changes, so it counts as moved out and the comparison below adds it
    // back under its new name if it is still here.
    Release(out, true);
    for (auto& [wd, watch] : m_watches) {
        if (watch.gone)
            continue;
        DirSnapshot now;
        // A folder that cannot be read keeps its old snapshot and reports nothing.
        if (!now.Scan(watch.folder))
            continue;
        for (DirDifference& diff : DirSnapshot::Compare(watch.known, now)) {
            DirNotice notice;
            notice.wd = wd;
            notice.isDir = diff.isDir;
            notice.name = std::move(diff.name);
            notice.change = diff.kind == DirDifference::Added     ? DirChange::Added
                            : diff.kind == DirDifference::Removed ? DirChange::Removed
                                                                  : DirChange::Written;
            out.push_back(std::move(notice));
        }
        watch.known = std::move(now);
    }
}

void DirWatch::Release(std::vector<DirNotice>& out, bool all)
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_pending.empty()) {
        Pending& front = m_pending.front();
        if (front.holding) {
            // A held half not yet due stops the release, so the notices behind it keep their
            // place.
            if (!all && now < front.due)
                return;
            front.holding = false;
            front.notice.change = DirChange::Removed;
        }
        // The snapshot follows each released notice, so a later overflow compares against what was
        // already reported.
        Remember(front.notice);
        out.push_back(std::move(front.notice));
        m_pending.pop_front();
    }
}

void DirWatch::Remember(const DirNotice& notice)
{
    const auto it = m_watches.find(notice.wd);
    if (it == m_watches.end() || it->second.gone || notice.change == DirChange::Gone
        || notice.change == DirChange::Unmounted)
        return;
    // A removed entry no longer exists, so Refresh drops it; a rename drops the old name and
    // records the new one.
    it->second.known.Refresh(it->second.folder, notice.name);
    if (notice.change == DirChange::Renamed)
        it->second.known.Refresh(it->second.folder, notice.newName);
}
