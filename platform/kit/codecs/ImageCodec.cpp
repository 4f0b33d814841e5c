/*
 * Byte access for codecs and the shared codec machinery. ByteReader reads from memory or from a
 * FileReader through a window of bytes loaded on demand. ByteWriter writes into a growing buffer
 * or into a file descriptor, holding consecutive bytes until a flush. It keeps the first error so
 * that every later call fails. ImageCodec supplies default encode paths, size limits and progress
 * and cancel handling for decoders and encoders. A process-wide registry, built once from the
 * format table, maps format ids to codecs for FindCodec and DetectionOrder.
 */
#include "platform/kit/codecs/ImageCodec.h"

#include "platform/kit/codecs/ImageFormatTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include <unistd.h>

// A file-backed reader starts with no bytes loaded; the first Hold loads them.
ByteReader::ByteReader(FileReader& file)
    : m_data(nullptr), m_size(std::size_t(file.Size())), m_windowSize(0), m_file(&file)
{
}

// Seeking to exactly the end is allowed; no bytes are loaded.
bool ByteReader::Seek(std::size_t pos)
{
    if (pos > m_size)
        return false;
    m_pos = pos;
    return true;
}

// Hold makes the n bytes at the position available through m_data. It returns at once when the
// current window covers them. A reader without a file cannot load more, so it fails.
bool ByteReader::Hold(std::size_t n)
{
    if (n > Remaining())
        return false;
    const std::size_t into = m_pos - m_windowAt;
    if (m_pos >= m_windowAt && into <= m_windowSize && n <= m_windowSize - into)
        return true;
    if (!m_file)
        return false;
    // The window reloads at the position with at least kWindowBytes bytes but never past the end.
    // For example, needing 10 bytes with 100 remaining loads min(max(10, kWindowBytes), 100).
    const std::size_t size = std::min(std::max(n, kWindowBytes), Remaining());
    try {
        // The buffer only grows and is reused between reloads.
        if (m_window.size() < size)
            m_window.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_data = m_window.data();
    m_windowAt = m_pos;
    // The size is zeroed before reading, so a failed read leaves no window claiming bytes it
    // lacks.
    m_windowSize = 0;
    if (!m_file->ReadAt(m_pos, size, m_window.data()))
        return false;
    m_windowSize = size;
    return true;
}

// The pointer stays valid only until a later call reloads the window.
const BYTE* ByteReader::Span(std::size_t n)
{
    if (!Hold(n))
        return nullptr;
    const BYTE* p = m_data + (m_pos - m_windowAt);
    m_pos += n;
    return p;
}

bool ByteReader::Read(void* dst, std::size_t n)
{
    if (n == 0)
        return true;
    // A large read from a file goes straight to its target instead of through the window.
    if (m_file && n >= kWindowBytes && n <= Remaining()) {
        if (!m_file->ReadAt(m_pos, n, static_cast<BYTE*>(dst)))
            return false;
        m_pos += n;
        return true;
    }
    const BYTE* p = Span(n);
    if (!p)
        return false;
    std::memcpy(dst, p, n);
    return true;
}

// The position is restored whether or not the read succeeds.
bool ByteReader::Peek(void* dst, std::size_t n)
{
    const std::size_t at = m_pos;
    const bool read = Read(dst, n);
    m_pos = at;
    return read;
}

bool ByteReader::ReadU8(BYTE& v) { return Read(&v, 1); }

// Little-endian order: bytes 34 12 give 0x1234. ReadBE16 gives 0x1234 from 12 34.
bool ByteReader::ReadLE16(WORD& v)
{
    BYTE b[2];
    if (!Read(b, 2))
        return false;
    v = static_cast<WORD>(b[0] | (b[1] << 8));
    return true;
}

bool ByteReader::ReadLE32(DWORD& v)
{
    BYTE b[4];
    if (!Read(b, 4))
        return false;
    v = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    return true;
}

bool ByteReader::ReadBE16(WORD& v)
{
    BYTE b[2];
    if (!Read(b, 2))
        return false;
    v = static_cast<WORD>((b[0] << 8) | b[1]);
    return true;
}

bool ByteReader::ReadBE32(DWORD& v)
{
    BYTE b[4];
    if (!Read(b, 4))
        return false;
    v = (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | DWORD(b[3]);
    return true;
}

bool ByteReader::Skip(std::size_t n)
{
    if (n > Remaining())
        return false;
    m_pos += n;
    return true;
}

// This can only shrink the readable end, and it pulls the position back inside it.
void ByteReader::EndAt(std::size_t size)
{
    m_size = std::min(m_size, size);
    m_pos = std::min(m_pos, m_size);
}

namespace {

// The bytes a writer into a file holds before it writes them.
constexpr std::size_t kFileWindow = std::size_t(1) << 20;

} // namespace

// In memory, the buffer grows to cover position plus n; bytes past the old end are overwritten or
// appended.
bool ByteWriter::Write(const void* src, std::size_t n)
{
    if (m_fileError)
        return false;
    if (m_fd >= 0)
        return WriteToFile(static_cast<const BYTE*>(src), n);
    try {
        if (m_pos + n > m_buffer.size())
            m_buffer.resize(m_pos + n);
    } catch (const std::bad_alloc&) {
        return Failed(ENOMEM);
    }
    if (n)
        std::memcpy(m_buffer.data() + m_pos, src, n);
    m_pos += n;
    return true;
}

// On a file, seeking only moves the position and the logical size; Flush extends the file to cover
// a gap. In memory, resize zero-fills the gap.
bool ByteWriter::Seek(std::size_t pos)
{
    if (m_fileError)
        return false;
    if (m_fd >= 0) {
        m_pos = pos;
        m_size = std::max(m_size, pos);
        return true;
    }
    try {
        if (pos > m_buffer.size())
            m_buffer.resize(pos);
    } catch (const std::bad_alloc&) {
        return Failed(ENOMEM);
    }
    m_pos = pos;
    return true;
}

// Only the first error code is kept.
bool ByteWriter::Failed(int error)
{
    if (!m_fileError)
        m_fileError = error;
    return false;
}

// m_buffer mirrors file bytes from m_windowAt onward. For example, with 20 bytes held at 100, a
// write at 120 appends, while a write at 50 flushes first.
bool ByteWriter::WriteToFile(const BYTE* src, std::size_t n)
{
    // The window holds consecutive bytes: a write elsewhere, or one it has no room for, empties
    // it first; a write as large as the window goes to the file as it is.
    if (m_pos != m_windowAt + m_buffer.size() || m_buffer.size() + n > kFileWindow) {
        if (!Flush())
            return false;
        m_windowAt = m_pos;
    }
    if (n >= kFileWindow) {
        if (!WriteThrough(m_pos, src, n))
            return false;
        // The window restarts empty just past the bytes written through.
        m_windowAt = m_pos + n;
    } else {
        m_buffer.insert(m_buffer.end(), src, src + n);
    }
    m_pos += n;
    m_size = std::max(m_size, m_pos);
    return true;
}

// pwrite is retried after EINTR and continued after partial writes; a zero return counts as EIO.
bool ByteWriter::WriteThrough(std::size_t at, const BYTE* src, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t wrote = ::pwrite(m_fd, src + done, n - done, off_t(at + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return Failed(wrote == 0 ? EIO : errno);
        done += std::size_t(wrote);
    }
    // m_fileEnd is the furthest byte really written, and Flush compares it with the logical size.
    m_fileEnd = std::max(m_fileEnd, at + n);
    return true;
}

// Flush writes out the held bytes, then uses ftruncate to extend the file when a seek moved the
// size past anything written.
bool ByteWriter::Flush()
{
    if (m_fd < 0 || m_fileError)
        return m_fileError == 0;
    if (!m_buffer.empty()) {
        const bool wrote = WriteThrough(m_windowAt, m_buffer.data(), m_buffer.size());
        // The window advances and empties even when the write failed; the kept error makes later
        // calls fail.
        m_windowAt += m_buffer.size();
        m_buffer.clear();
        if (!wrote)
            return false;
    }
    if (m_fileEnd < m_size) {
        if (::ftruncate(m_fd, off_t(m_size)) != 0)
            return Failed(errno);
        m_fileEnd = m_size;
    }
    return true;
}

bool ByteWriter::ReadAt(std::size_t pos, void* dst, std::size_t n)
{
    if (pos > Size() || n > Size() - pos)
        return false;
    if (m_fd < 0) {
        std::memcpy(dst, m_buffer.data() + pos, n);
        return true;
    }
    // Bytes of a gap never written read as zeros, as in memory.
    std::memset(dst, 0, n);
    // Held bytes are flushed first so that pread sees them.
    return Flush() && ::pread(m_fd, dst, n, off_t(pos)) >= 0;
}

bool ByteWriter::WriteLE16(WORD v)
{
    const BYTE b[2] = {BYTE(v), BYTE(v >> 8)};
    return Write(b, 2);
}

bool ByteWriter::WriteLE32(DWORD v)
{
    const BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return Write(b, 4);
}

bool ImageCodec::EncodeFile(const CxImage& image, ByteWriter& out, const std::filesystem::path&) const
{
    return Encode(image, out);
}

bool ImageCodec::DecodeFile(FileReader& file, CxImage& out, const CxImage& settings) const
{
    ByteReader in(file);
    return Decode(in, out, settings);
}

bool ImageCodec::Encode(const CxImage& image, ByteWriter&) const
{
    image.SetLastError("Encode: this format cannot be written");
    return false;
}

bool ImageCodec::EncodeFrames(const std::vector<const CxImage*>& frames, ByteWriter&) const
{
    // front() is called, so the list must not be empty.
    frames.front()->SetLastError("Encode: this format holds one picture");
    return false;
}

// SetHeaderInfo drops any pixels and records only dimensions, for probes. m_effWidth is the row
// size padded to 4 bytes: width 10 at 24 bpp is 240 bits, so 8 words, so 32 bytes.
void ImageCodec::SetHeaderInfo(CxImage& out, DWORD width, DWORD height, WORD bpp)
{
    out.Destroy();
    out.m_width = width;
    out.m_height = height;
    out.m_bpp = bpp;
    out.m_effWidth = static_cast<DWORD>(((std::uint64_t(width) * bpp + 31) / 32) * 4);
}

namespace {

// The limit is shared by all threads with relaxed ordering: readers see a new value eventually,
// with no ordering against other data.
std::atomic<std::uint64_t> g_maxDecodePixels{kMaxPixels};

} // namespace

std::uint64_t MaxDecodePixels()
{
    return g_maxDecodePixels.load(std::memory_order_relaxed);
}

void SetMaxDecodePixels(std::uint64_t pixels)
{
    // The limit can be lowered but never raised above kMaxPixels.
    g_maxDecodePixels.store(std::min(pixels, kMaxPixels), std::memory_order_relaxed);
}

bool ImageCodec::CheckSize(std::uint64_t width, std::uint64_t height, CxImage& out)
{
    if (width == 0 || height == 0) {
        out.SetLastError("Decode: picture has no pixels");
        return false;
    }
    // Each side is at most 0x7FFFFFFF, so the 64-bit product cannot overflow.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > MaxDecodePixels()) {
        out.SetLastError(kPictureTooLarge);
        return false;
    }
    return true;
}

// Cancellation is checked on every row. The callback fires every step rows, and m_progress holds a
// percent: row 50 of 200 stores 25.
bool ImageCodec::RowDone(const CxImage& settings, CxImage& out, DWORD row, DWORD total)
{
    if (settings.bCancel.load(std::memory_order_relaxed)) {
        out.SetLastError("Decode: cancelled");
        return false;
    }
    const int step = settings.nProgressStep > 0 ? settings.nProgressStep : 1;
    if (settings.pfnProgress && row % static_cast<DWORD>(step) == 0)
        settings.NotifyProgress(static_cast<int>(row), static_cast<int>(total));
    if (total)
        settings.m_progress.store(static_cast<DWORD>(std::uint64_t(row) * 100 / total), std::memory_order_relaxed);
    return true;
}

void ImageCodec::RowWritten(const CxImage& image, std::uint64_t row, std::uint64_t total)
{
    const auto step = static_cast<std::uint64_t>(image.nProgressStep > 0 ? image.nProgressStep : 1);
    // Progress is reported on every step-th row and on the last row; it is skipped when the total
    // does not fit the int arguments.
    if (total <= INT_MAX && (row % step == 0 || row == total))
        image.NotifyProgress(static_cast<int>(row), static_cast<int>(total));
}

bool ImageCodec::CreateImage(CxImage& out, DWORD width, DWORD height, DWORD bpp, DWORD type)
{
    // The size limit is checked before any allocation.
    return CheckSize(width, height, out) && out.Create(width, height, bpp, type);
}

namespace {

// The format ids by detection rank.
std::vector<DWORD> TypesInDetectionOrder()
{
    std::vector<const ImageFormatRow*> rows;
    for (const ImageFormatRow& row : ImageFormatRows())
        rows.push_back(&row);
    // The sort is not stable, so formats with equal ranks come in unspecified order.
    std::ranges::sort(rows, {}, &ImageFormatRow::detectionRank);
    std::vector<DWORD> types;
    for (const ImageFormatRow* row : rows)
        types.push_back(row->type);
    return types;
}

// byType is indexed by format id; id 0 and ids from CMAX_IMAGE_FORMATS upward are never filled.
struct Registry {
    std::mutex lock;
    std::array<ImageCodec*, CMAX_IMAGE_FORMATS> byType{};
    // Replaced codecs stay alive: a decoder may be running on another thread.
    std::vector<std::unique_ptr<ImageCodec>> owned;

    void Add(std::unique_ptr<ImageCodec> codec)
    {
        const DWORD type = codec->Type();
        // A codec with an out-of-range id is destroyed here.
        if (type == 0 || type >= CMAX_IMAGE_FORMATS)
            return;
        byType[type] = codec.get();
        owned.push_back(std::move(codec));
    }
};

Registry& TheRegistry()
{
    // The registry is built once, on first use, by a thread-safe static initialiser and never
    // deleted. Add runs unlocked during construction because no other access can happen yet.
    static Registry* registry = [] {
        auto* r = new Registry;
        for (const ImageFormatRow& row : ImageFormatRows())
            if (row.makeCodec)
                r->Add(row.makeCodec());
        return r;
    }();
    return *registry;
}

} // namespace

void RegisterCodec(std::unique_ptr<ImageCodec> codec)
{
    if (!codec)
        return;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.Add(std::move(codec));
}

// The returned pointer stays valid because owned codecs are never released.
const ImageCodec* FindCodec(DWORD type)
{
    if (type == 0 || type >= CMAX_IMAGE_FORMATS)
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.byType[type];
}

std::vector<const ImageCodec*> DetectionOrder()
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // The order is computed once under the lock; only ids with a registered codec are returned.
    static const std::vector<DWORD> order = TypesInDetectionOrder();
    std::vector<const ImageCodec*> codecs;
    for (DWORD type : order)
        if (r.byType[type])
            codecs.push_back(r.byType[type]);
    return codecs;
}
