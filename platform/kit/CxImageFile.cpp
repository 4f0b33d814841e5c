// Loading and saving: the typed attempt, detection in the kit's order, and the save that
// never harms an existing file.
#include "platform/kit/CxImage.h"
#include "platform/kit/FileReader.h"
#include "platform/kit/FileSaver.h"
#include "platform/kit/Jpeg2000HeaderCopy.h"
#include "platform/kit/SparseFileCopy.h"
#include "platform/kit/TiffDirectories.h"
#include "platform/kit/codecs/BmpCodec.h"
#include "platform/kit/codecs/ImageFormatTable.h"

#include <cstring>

namespace {

// Bytes a dimension probe reads from the start of a file: every header the kit knows lies
// there, but for TIFF, whose directories may lie anywhere.
constexpr std::size_t kProbeBytes = std::size_t(1) << 20;
// A GIF's frames are counted to the end of its data, so its probe reads further.
constexpr std::size_t kGifProbeBytes = std::size_t(16) << 20;

bool IsLoadableType(DWORD type)
{
    return FindImageFormatRow(type) != nullptr;
}

// The codec that writes `image` as `imageType`; null (with the error set) when there is none.
const ImageCodec* FindEncoder(const CxImage& image, DWORD imageType)
{
    if (!image.IsValid()) {
        image.SetLastError("Encode: invalid image");
        return nullptr;
    }
    const ImageCodec* codec = FindCodec(imageType);
    if (!codec || !codec->CanEncode()) {
        image.SetLastError("Encode: format not supported for writing");
        return nullptr;
    }
    return codec;
}

bool EncodeWith(const ImageCodec& codec, const CxImage& image, ByteWriter& writer, const std::filesystem::path& target)
{
    bool encoded = false;
    try {
        encoded = codec.EncodeFile(image, writer, target);
    } catch (const std::bad_alloc&) {
        image.SetLastError(kOutOfMemory);
    }
    if (!encoded && *image.GetLastError() == '\0')
        image.SetLastError("Encode: failed");
    return encoded;
}

} // namespace

bool CxImage::Load(const std::filesystem::path& path, DWORD imageType)
{
    std::vector<BYTE> buffer;
    return Load(path, imageType, buffer);
}

bool CxImage::Load(const std::filesystem::path& path, DWORD imageType, std::vector<BYTE>& buffer)
{
    FileReader file(&bCancel);
    if (!file.Open(path)) {
        SetLastError(file.Error());
        return false;
    }
    if (m_escape != 1)
        if (const std::optional<bool> streamed = LoadJpegFromFile(file, imageType))
            return *streamed;
    if (!file.ReadPrefix(kProbeBytes, buffer)) {
        SetLastError(file.Error());
        return false;
    }
    if (buffer.size() == file.Size())
        return Decode(buffer.data(), buffer.size(), imageType);
    return m_escape == 1 ? ProbeLargeFile(file, imageType, buffer) : DecodeLargeFile(file, imageType, buffer);
}

bool CxImage::DecodeLargeFile(FileReader& file, DWORD imageType, std::vector<BYTE>& prefix)
{
    // The header tells the format, so a file that is no picture is refused having read no
    // more than a probe does.
    CxImage probe;
    probe.m_escape = 1;
    probe.m_frame = m_frame;
    if (!probe.ProbeLargeFile(file, imageType, prefix)) {
        SetLastError(probe.GetLastError(), probe.GetLastFailure());
        return false;
    }
    const ImageCodec* codec = FindCodec(probe.GetType());
    if (!codec->CanDecodeFile()) {
        if (!file.ReadAll(prefix)) {
            SetLastError(file.Error());
            return false;
        }
        return Decode(prefix.data(), prefix.size(), probe.GetType());
    }
    std::vector<BYTE>().swap(prefix);
    std::string error;
    bool outOfMemory = false;
    if (TakeDecoded(*codec, [&](CxImage& out) { return codec->DecodeFile(file, out, *this); }, error, outOfMemory))
        return true;
    SetLastError(outOfMemory ? std::string(kOutOfMemory) : !file.Error().empty() ? file.Error() : error);
    return false;
}

bool CxImage::ProbeLargeFile(FileReader& file, DWORD imageType, std::vector<BYTE>& prefix)
{
    const bool tiff = IsTiffHeader(prefix.data(), prefix.size());
    if (prefix.size() >= 3 && std::memcmp(prefix.data(), "GIF", 3) == 0) {
        if (!file.ReadPrefix(kGifProbeBytes, prefix)) {
            SetLastError(file.Error());
            return false;
        }
        return Decode(prefix.data(), prefix.size(), imageType);
    }
    const bool jpeg2000 = StartsWithSignature(CXIMAGE_FORMAT_JP2, prefix.data(), prefix.size())
                          || StartsWithSignature(CXIMAGE_FORMAT_JPC, prefix.data(), prefix.size());
    if (!tiff && !jpeg2000 && Decode(prefix.data(), prefix.size(), imageType))
        return true;
    // Some decoders check their header against the file's size: they get a copy as long as
    // the file that holds its start (and a TIFF's directories or a JPEG 2000's headers) and
    // zeros elsewhere.
    SparseFileCopy copy;
    if (!copy.Create(file)) {
        SetLastError(kOutOfMemory);
        return false;
    }
    copy.Put(prefix.data(), prefix.size());
    if ((tiff && !CopyTiffDirectories(file, copy)) || (jpeg2000 && !CopyJpeg2000Header(file, copy))) {
        SetLastError(file.Error());
        return false;
    }
    return Decode(copy.Data(), copy.Size(), imageType);
}

bool CxImage::TakeDecoded(const ImageCodec& codec, const std::function<bool(CxImage& out)>& decode, std::string& error,
                          bool& outOfMemory)
{
    CxImage out;
    m_progress.store(0, std::memory_order_relaxed);
    bool decoded = false;
    try {
        decoded = decode(out);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        out.SetLastError(kOutOfMemory);
    }
    if (!decoded) {
        error = out.GetLastError();
        if (error.empty())
            error = "Decode: wrong format";
        return false;
    }
    SwapPicture(out);
    m_type = codec.Type();
    m_numFrames = out.m_numFrames;
    m_frameDelay = out.m_frameDelay;
    m_progress.store(100, std::memory_order_relaxed);
    return true;
}

std::optional<bool> CxImage::LoadJpegFromFile(FileReader& file, DWORD imageType)
{
    // A file of a few chunks gains nothing; every JPEG starts with SOI and a marker.
    constexpr std::uint64_t kWorthStreaming = std::uint64_t(256) << 10;
    const ImageCodec* codec = FindCodec(CXIMAGE_FORMAT_JPG);
    if (file.Size() < kWorthStreaming || (IsLoadableType(imageType) && imageType != CXIMAGE_FORMAT_JPG) || !codec
        || !codec->CanDecodeFile())
        return std::nullopt;
    BYTE head[3] = {};
    if (!file.ReadAt(0, sizeof head, head)) {
        SetLastError(file.Error());
        return false;
    }
    if (head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF)
        return std::nullopt;
    std::string error;
    bool outOfMemory = false;
    if (TakeDecoded(*codec, [&](CxImage& out) { return codec->DecodeFile(file, out, *this); }, error, outOfMemory))
        return true;
    // A file longer than a probe's prefix has no other decoder to try: its header is a JPEG's.
    if (!outOfMemory && file.Error().empty() && !bCancel.load(std::memory_order_relaxed) && file.Size() <= kProbeBytes)
        return std::nullopt;
    SetLastError(outOfMemory ? std::string(kOutOfMemory) : error);
    return false;
}

bool CxImage::Decode(const BYTE* data, std::size_t size, DWORD imageType)
{
    // Each attempt decodes into its own image; the picture is handed over only on success.
    // Running out of memory ends the whole load: the decoder knew the format, so no other can
    // do better.
    bool outOfMemory = false;
    auto attempt = [&](const ImageCodec& codec, std::string& error) {
        return TakeDecoded(
            codec,
            [&](CxImage& out) {
                ByteReader reader(data, size);
                return codec.Decode(reader, out, *this);
            },
            error, outOfMemory);
    };

    const ImageCodec* typed = IsLoadableType(imageType) ? FindCodec(imageType) : nullptr;
    std::string typedError;
    if (typed && attempt(*typed, typedError))
        return true;
    std::string error;
    // A decoder that knew the format but found the picture over the size cap says so, even
    // when the load named a type the file is not; so does the decoder of a format whose
    // signature the file carries, as the file is then a damaged one of that format.
    const std::string unknown = "Decode: Unknown or wrong format";
    std::string refusal = unknown;
    for (const ImageCodec* codec : DetectionOrder()) {
        if (bCancel.load(std::memory_order_relaxed) || outOfMemory)
            break;
        if (codec == typed)
            continue;
        if (attempt(*codec, error))
            return true;
        if (error == kPictureTooLarge || (refusal != kPictureTooLarge && StartsWithSignature(codec->Type(), data, size)))
            refusal = error;
    }
    if (bCancel.load(std::memory_order_relaxed))
        SetLastError("Decode: cancelled");
    else if (outOfMemory)
        SetLastError(kOutOfMemory);
    else
        SetLastError(typed && refusal == unknown ? typedError : refusal);
    return false;
}

bool CxImage::Encode(std::vector<BYTE>& out, DWORD imageType, const std::filesystem::path& target) const
{
    const ImageCodec* codec = FindEncoder(*this, imageType);
    ByteWriter writer;
    if (!codec || !EncodeWith(*codec, *this, writer, target))
        return false;
    out.swap(writer.Buffer());
    return true;
}

bool CxImage::Save(const std::filesystem::path& requested, DWORD imageType) const
{
    SetLastError({});
    m_saveNotes.clear();
    const ImageCodec* codec = FindEncoder(*this, imageType);
    if (!codec)
        return false;
    std::string message;
    if (FileSaver::Write(requested, [&](ByteWriter& out) { return EncodeWith(*codec, *this, out, requested); }, message)) {
        m_saveNotes = message;
        return true;
    }
    if (!message.empty())
        SetLastError(message);
    return false;
}

bool CxImage::SaveFrames(const std::filesystem::path& path, const std::vector<const CxImage*>& more,
                         DWORD imageType) const
{
    SetLastError({});
    m_saveNotes.clear();
    if (more.empty())
        return Save(path, imageType);
    const ImageCodec* codec = FindCodec(imageType);
    if (!codec || !codec->CanEncodeFrames()) {
        SetLastError("Encode: this format holds one picture");
        return false;
    }
    std::vector<const CxImage*> frames{this};
    frames.insert(frames.end(), more.begin(), more.end());
    for (const CxImage* frame : frames)
        if (!frame->IsValid()) {
            SetLastError("Encode: invalid image");
            return false;
        }
    ByteWriter writer;
    if (!codec->EncodeFrames(frames, writer)) {
        if (m_lastError.empty())
            SetLastError("Encode: failed");
        return false;
    }
    return WriteFileBytes(path, writer.Buffer());
}

bool CxImage::CanSaveFrames(DWORD imageType)
{
    const ImageCodec* codec = FindCodec(imageType);
    return codec && codec->CanEncodeFrames();
}

bool CxImage::WriteFileBytes(const std::filesystem::path& requested, const std::vector<BYTE>& bytes) const
{
    std::string message;
    if (FileSaver::Write(requested, bytes, message)) {
        m_saveNotes = message;
        return true;
    }
    SetLastError(message);
    return false;
}

std::vector<BYTE> CxImage::CopyToHandle() const
{
    ByteWriter writer;
    if (!IsValid() || !WritePackedDib(*this, writer))
        return {};
    return std::move(writer.Buffer());
}

bool CxImage::CreateFromHANDLE(const BYTE* packedDib, std::size_t size)
try {
    ByteReader in(packedDib, size);
    CxImage out;
    DibHeader header;
    std::vector<RGBQUAD> palette;
    if (!ReadDibHeader(in, header, out) || !ReadDibPalette(in, header, palette, out) ||
        !DecodeDibBits(in, in.Tell(), header, palette, out, out, false)) {
        SetLastError(out.GetLastError(), out.GetLastFailure());
        return false;
    }
    SwapPicture(out);
    m_type = CXIMAGE_FORMAT_BMP;
    m_numFrames = 0;
    m_frameDelay = 0;
    return true;
} catch (const std::bad_alloc&) {
    SetLastError(kOutOfMemory);
    return false;
}
