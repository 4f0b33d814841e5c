#pragma once
// The codec interface of the imaging kit: bounds-checked byte reading and writing, the codec
// base class, and the registry that gives every format id its codec and the detection order.

#include "platform/kit/CxImage.h"
#include "platform/kit/FileReader.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Largest picture a decoder accepts (width * height); bigger claims are refused before any
// allocation.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;
// The largest picture the decoders accept now: kMaxPixels unless a program lowered it. The
// fuzz targets keep it to a few megapixels, so that a memory limit per input tells what a
// picture needs apart from what a damaged file makes a decoder spend.
std::uint64_t MaxDecodePixels();
// Sets that cap, at most kMaxPixels; it applies to the decodes that start afterwards.
void SetMaxDecodePixels(std::uint64_t pixels);
// What a decoder says of a picture over that size.
constexpr const char* kPictureTooLarge = "Decode: picture too large";

// Bounds-checked reading over a byte range in memory, or over a file through a window that
// holds the bytes read last, so that a decoder reading a file needs no copy of all of it.
class ByteReader {
public:
    ByteReader(const BYTE* data, std::size_t size) : m_data(data), m_size(data ? size : 0), m_windowSize(m_size) {}
    // Reads `file` from its start. A read the file cannot answer (it shrank, failed or the
    // load was cancelled) fails as a read past the end does; the reason is the file's Error().
    explicit ByteReader(FileReader& file);

    std::size_t Size() const { return m_size; }
    std::size_t Tell() const { return m_pos; }
    bool Seek(std::size_t pos);
    std::size_t Remaining() const { return m_size - m_pos; }
    // The whole range in memory; null when reading a file.
    const BYTE* Data() const { return m_file ? nullptr : m_data; }

    // False (and nothing read, position unchanged) past the end.
    bool Read(void* dst, std::size_t n);
    // The next `n` bytes without copying them, valid until the next read; the position moves
    // past them. Null (position unchanged) past the end.
    const BYTE* Span(std::size_t n);
    // The next `n` bytes without moving the position.
    bool Peek(void* dst, std::size_t n);
    bool ReadU8(BYTE& v);
    bool ReadLE16(WORD& v);
    bool ReadLE32(DWORD& v);
    bool ReadBE16(WORD& v);
    bool ReadBE32(DWORD& v);
    bool Skip(std::size_t n);
    // Ends the range at `size` (when that is shorter): what lies after is read as past the end.
    void EndAt(std::size_t size);

    // Bytes a file is read by at least; a larger span grows the window to its size.
    static constexpr std::size_t kWindowBytes = std::size_t(64) << 10;

private:
    // Makes [m_pos, m_pos + n) lie in the window.
    bool Hold(std::size_t n);

    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    // What m_data holds: the bytes [m_windowAt, m_windowAt + m_windowSize) of the range.
    std::size_t m_windowAt = 0;
    std::size_t m_windowSize;
    FileReader* m_file = nullptr;
    std::vector<BYTE> m_window;
};

// Growable output with seek; writing past the end grows the buffer (gaps are zero). Given a
// file, it writes there instead and holds only a small window of bytes not yet written, so that
// a large picture is never held encoded in memory. After one write failed, every later write
// and Flush fail too, so an encoder that goes on never ends with a file that looks whole.
class ByteWriter {
public:
    ByteWriter() = default;
    // Writes into the open file `fd` from its start.
    explicit ByteWriter(int fd) : m_fd(fd) {}

    bool Write(const void* src, std::size_t n);
    bool Seek(std::size_t pos);
    std::size_t Size() const { return m_fd < 0 ? m_buffer.size() : m_size; }
    // Bytes written before, read back (a TIFF page links its directory to the next page's).
    bool ReadAt(std::size_t pos, void* dst, std::size_t n);
    // With a file: writes what the window holds and makes the file Size() long (a seek past
    // the last byte written leaves zeros, as in memory). False when any write failed before
    // or now (FileError).
    bool Flush();
    // The system's error number of the first failed write (ENOMEM in memory); 0 when none
    // failed.
    int FileError() const { return m_fileError; }
    // In memory: the bytes written.
    std::vector<BYTE>& Buffer() { return m_buffer; }

    bool WriteU8(BYTE v) { return Write(&v, 1); }
    bool WriteLE16(WORD v);
    bool WriteLE32(DWORD v);

private:
    bool WriteToFile(const BYTE* src, std::size_t n);
    bool WriteThrough(std::size_t at, const BYTE* src, std::size_t n);
    bool Failed(int error);

    // In memory, every byte; with a file, the window: bytes from m_windowAt not yet written.
    std::vector<BYTE> m_buffer;
    std::size_t m_pos = 0;
    int m_fd = -1;
    std::size_t m_size = 0;
    std::size_t m_windowAt = 0;
    // With a file: how long the writes made it.
    std::size_t m_fileEnd = 0;
    int m_fileError = 0;
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // Format id 1..17.
    virtual DWORD Type() const = 0;
    // Decodes `in` into `out` (a fresh, empty image). `settings` is the image Load/Decode was
    // called on: its escape value (1 = stop after the header, fill width/height/bpp only),
    // decode-scale byte, frame index, bCancel (poll between rows; stop and fail when set) and
    // progress hook apply. On failure: false and out.SetLastError(text). On success `out`
    // holds picture, type, frame count/delay, DPI.
    virtual bool Decode(ByteReader& in, CxImage& out, const CxImage& settings) const = 0;
    // Codecs that read their input in order, or seek in it without needing all of it at
    // once, decode a file through a small buffer instead of from a copy of the whole file: a
    // large file then costs no fresh memory of its size. Same contract as Decode; the default
    // decodes a ByteReader over the file, which such a codec must read without Data().
    virtual bool CanDecodeFile() const { return false; }
    virtual bool DecodeFile(FileReader& file, CxImage& out, const CxImage& settings) const;
    virtual bool CanEncode() const { return false; }
    // Uses the image's JPEG quality and the codec option word of its type.
    virtual bool Encode(const CxImage& image, ByteWriter& out) const;
    // Encodes for a file of this name (empty when none is known); formats whose variant
    // follows the file name override it. The default is Encode.
    virtual bool EncodeFile(const CxImage& image, ByteWriter& out, const std::filesystem::path& target) const;
    // Formats that hold several pictures (GIF, TIFF) write `frames` in order as one file.
    virtual bool CanEncodeFrames() const { return false; }
    virtual bool EncodeFrames(const std::vector<const CxImage*>& frames, ByteWriter& out) const;

    // --- Helpers for decoders ---
    // Answers a dimension probe: size and depth without pixels.
    static void SetHeaderInfo(CxImage& out, DWORD width, DWORD height, WORD bpp);
    // The probe flag of a load (escape value 1).
    static bool IsProbe(const CxImage& settings) { return settings.GetEscape() == 1; }
    // False (with the error set on `out`) when the picture is empty or larger than MaxDecodePixels.
    static bool CheckSize(std::uint64_t width, std::uint64_t height, CxImage& out);
    // Call after each decoded row: reports progress every nProgressStep rows and returns false
    // (with the error text set on `out`) when the load was cancelled.
    static bool RowDone(const CxImage& settings, CxImage& out, DWORD row, DWORD total);
    // Creates the picture; false with the error text set (kept on `out`).
    static bool CreateImage(CxImage& out, DWORD width, DWORD height, DWORD bpp, DWORD type);

    // --- Helpers for encoders ---
    // Call after each written row (1-based): reports progress every nProgressStep rows and at
    // the last, so that a long save shows its rows as a load does.
    static void RowWritten(const CxImage& image, std::uint64_t row, std::uint64_t total);
};

// The kit's own codecs (the format table's) are registered built in; the program's own decoders (Photoshop,
// PhotoCD) and the Qt-based metafile codec register at start through this call. A later
// registration of the same type replaces the earlier one.
void RegisterCodec(std::unique_ptr<ImageCodec> codec);
const ImageCodec* FindCodec(DWORD type);
// Registered codecs in the detection order of the format table (ImageFormatTable.h),
// whatever order they were registered in.
std::vector<const ImageCodec*> DetectionOrder();
