#pragma once
// The imaging kit's image: a device-independent bitmap (rows bottom-up, each row padded to
// 4 bytes, pixels BGR, palette of up to 256 entries for 1, 4 and 8 bits per pixel) with an
// optional alpha plane and selection, the decode and encode settings, and the three hook
// members through which a running operation is stopped and reports its progress.
//
// Plain C++: no Qt, no windows. One object is used by one thread at a time; only `bCancel`
// is written by another thread while an operation or decoder runs.

#include "platform/kit/PictureAllocator.h"
#include "platform/wintypes/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A picture's rows, as an image holds them.
using PictureBits = std::vector<BYTE, PictureAllocator<BYTE>>;

// The last-error text of every load, save or operation that runs out of memory.
inline constexpr char kOutOfMemory[] = "Can't allocate memory";

// What a last error was: a failure for memory may pass once less else is held.
enum class ImageFailure { kOther, kOutOfMemory };

class FileReader;
class ImageCodec;

// Rows done and rows total of a running operation; the result is passed through and ignored.
using ImageProgressProc = int (*)(int done, int total);

// Format ids of the kit (16 and 17 are the program's own decoders).
enum ImageFormat : int {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TIF = 6,
    CXIMAGE_FORMAT_TGA = 7,
    CXIMAGE_FORMAT_PCX = 8,
    CXIMAGE_FORMAT_WBMP = 9,
    CXIMAGE_FORMAT_WMF = 10,
    CXIMAGE_FORMAT_JP2 = 11,
    CXIMAGE_FORMAT_JPC = 12,
    CXIMAGE_FORMAT_PGX = 13,
    CXIMAGE_FORMAT_PNM = 14,
    CXIMAGE_FORMAT_RAS = 15,
    CXIMAGE_FORMAT_PSD = 16,
    CXIMAGE_FORMAT_PCD = 17,
    CMAX_IMAGE_FORMATS = 18,
};

// Interpolation methods of Resample and Rotate2: one numbering for the whole kit. 0 is taken
// as bilinear as well.
enum ResampleMethod : int {
    kResampleNearest = 1,
    kResampleBilinear = 2,
    kResampleBSpline = 3,
    kResampleBicubic = 4,
    kResampleBicubicSoft = 5,
    kResampleLanczos = 6,
    kResampleHermite = 8,
};

// What Rotate2 puts where the turned picture leaves the canvas uncovered.
enum RotateOverflow : int {
    kOverflowBackground = 2,
    kOverflowTransparent = 3,
    kOverflowWrap = 4,
    kOverflowRepeat = 5,
    kOverflowMirror = 6,
};

// CircleTransform's distortions.
enum CircleType : int {
    kCircleBulge = 0,
    kCirclePinch = 1,
    kCircleSwirl = 2,
    kCircleCylinder = 3,
    kCircleBathroom = 4,
};

class CxImage {
public:
    CxImage();
    explicit CxImage(DWORD imageType);
    // Copies picture, palette, selection, alpha and the settings `Copy` names.
    CxImage(const CxImage& src);
    CxImage& operator=(const CxImage& src);
    virtual ~CxImage();

    // --- Hook members -----------------------------------------------------------------
    // Non-zero: a running operation or decoder on this image stops at its next row.
    std::atomic<BYTE> bCancel{0};
    // Rows between two progress reports.
    std::int16_t nProgressStep = 10;
    // Progress callback of this image, or null.
    ImageProgressProc pfnProgress = nullptr;

    // Calls pfnProgress when set and returns its result; 0 otherwise.
    int NotifyProgress(int done, int total) const;
    // The size a sampling decoder produces for the decode-scale byte, and the step it uses.
    BYTE GetScaledSize(int width, int height, int& outWidth, int& outHeight) const;

    // --- Life cycle -------------------------------------------------------------------
    // bpp is raised to 1, 4, 8 or 24. False with a last-error text on a bad size or no memory.
    bool Create(DWORD width, DWORD height, DWORD bpp, DWORD imageType = 0);
    // Makes `bits` the picture's rows without copying them: bottom-up, each row padded to 4
    // bytes, as many bytes as `height` rows need; bpp 1, 4, 8 or 24, with a grey palette.
    // False with a last-error text (and `bits` left alone) when they do not fit that size.
    bool CreateFromBits(DWORD width, DWORD height, DWORD bpp, PictureBits&& bits, DWORD imageType = 0);
    void Destroy();
    // Duplicates the picture (and selection and alpha when asked) and the decode settings
    // (escape, JPEG quality, decode scale, frame index) and pfnProgress; never bCancel or
    // nProgressStep.
    bool Copy(const CxImage& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    // Moves everything of `from` into this image and leaves `from` empty.
    bool Transfer(CxImage& from);
    bool IsValid() const;

    // --- Files and memory -------------------------------------------------------------
    // Typed attempt with the format's decoder, then detection in the kit's order. The file is
    // read into memory first (bCancel stops the read too); a dimension probe (escape 1) reads
    // only what the header needs.
    bool Load(const std::filesystem::path& path, DWORD imageType = 0);
    // The same, reading into `buffer`, which a caller loading many files keeps between loads.
    bool Load(const std::filesystem::path& path, DWORD imageType, std::vector<BYTE>& buffer);
    bool Decode(const BYTE* data, std::size_t size, DWORD imageType = 0);
    // Writes the picture as FileSaver does: never over a read-only file, keeping hard links,
    // leaving the old file whole when anything fails. The encoder writes straight into the
    // new file, so the encoded picture is never held in memory whole.
    bool Save(const std::filesystem::path& path, DWORD imageType) const;
    // Saves this picture followed by `more` as the frames of one file, as Save does; only
    // formats that hold several pictures (CanSaveFrames) take more than one.
    bool SaveFrames(const std::filesystem::path& path, const std::vector<const CxImage*>& more, DWORD imageType) const;
    static bool CanSaveFrames(DWORD imageType);
    // What the user should still know of the last save, when it succeeded (its folder could
    // not be synced, an interrupted save's copy is kept), one line each; else empty.
    const std::string& GetSaveNotes() const { return m_saveNotes; }
    // `target` names the file the bytes are for; a format with variants by name (metafiles:
    // .wmf or .emf) picks by it.
    bool Encode(std::vector<BYTE>& out, DWORD imageType, const std::filesystem::path& target = {}) const;

    // Packed device-independent bitmap (header, palette, bits) as the clipboard carries it.
    std::vector<BYTE> CopyToHandle() const;
    bool CreateFromHANDLE(const BYTE* packedDib, std::size_t size);

    // --- Facts ------------------------------------------------------------------------
    DWORD GetWidth() const { return m_width; }
    DWORD GetHeight() const { return m_height; }
    WORD GetBpp() const { return m_bpp; }
    DWORD GetEffWidth() const { return m_effWidth; }
    DWORD GetNumColors() const { return static_cast<DWORD>(m_palette.size()); }
    DWORD GetType() const { return m_type; }
    void SetType(DWORD type) { m_type = type; }
    bool IsGrayScale() const;
    long GetXDPI() const { return m_xDpi; }
    long GetYDPI() const { return m_yDpi; }
    void SetXDPI(long dpi) { m_xDpi = dpi; }
    void SetYDPI(long dpi) { m_yDpi = dpi; }
    std::size_t GetSize() const { return m_bits.size(); }

    // --- Pixels and palette (row 0 is the bottom row) ---------------------------------
    BYTE* GetBits(DWORD row = 0);
    const BYTE* GetBits(DWORD row = 0) const;
    RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;
    void SetPixelColor(long x, long y, RGBQUAD c, bool setAlpha = false);
    void SetPixelColor(long x, long y, COLORREF c);
    BYTE GetPixelIndex(long x, long y) const;
    void SetPixelIndex(long x, long y, BYTE index);
    bool IsInside(long x, long y) const;

    RGBQUAD* GetPalette();
    const RGBQUAD* GetPalette() const;
    RGBQUAD GetPaletteColor(BYTE index) const;
    void SetPaletteColor(BYTE index, RGBQUAD c);
    void SetPaletteColor(BYTE index, BYTE r, BYTE g, BYTE b, BYTE alpha = 0);
    void SetPalette(const RGBQUAD* palette, DWORD count);
    void SetGrayPalette();
    BYTE GetNearestIndex(RGBQUAD c) const;

    // Transparent colour index of paletted pictures (GIF, PNG), -1 for none.
    long GetTransIndex() const { return m_transIndex; }
    void SetTransIndex(long index) { m_transIndex = index; }

    // --- Alpha plane ------------------------------------------------------------------
    bool AlphaCreate();
    void AlphaDelete();
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    BYTE AlphaGet(long x, long y) const;
    void AlphaSet(long x, long y, BYTE a);
    BYTE* AlphaGetPointer(long x = 0, long y = 0);
    const BYTE* AlphaGetPointer(long x = 0, long y = 0) const;

    // --- Selection (box: left, top, right, bottom with top above bottom) ---------------
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionAddRect(RECT r);
    bool SelectionIsValid() const { return !m_selection.empty(); }
    bool SelectionIsInside(long x, long y) const;
    void SelectionGetBox(RECT& box) const { box = m_selectionBox; }

    // --- Settings ---------------------------------------------------------------------
    void SetJpegQuality(BYTE q) { m_jpegQuality = q > 100 ? 100 : q; }
    BYTE GetJpegQuality() const { return m_jpegQuality; }
    void SetJpegScale(BYTE s) { m_jpegScale = s; }
    BYTE GetJpegScale() const { return m_jpegScale; }
    void SetEscape(long e) { m_escape = static_cast<std::int32_t>(e); }
    long GetEscape() const { return m_escape; }
    // format 0 means the image's own type.
    void SetCodecOption(DWORD option, DWORD format = 0);
    DWORD GetCodecOption(DWORD format = 0) const;
    long GetNumFrames() const { return m_numFrames; }
    void SetNumFrames(long n) { m_numFrames = n; }
    long GetFrame() const { return m_frame; }
    void SetFrame(long index) { m_frame = index; }
    DWORD GetFrameDelay() const { return m_frameDelay; }
    void SetFrameDelay(DWORD delay) { m_frameDelay = delay; }
    // Percent done of the current load; maintained by decoders.
    DWORD GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
    void SetProgress(DWORD p) { m_progress.store(p, std::memory_order_relaxed); }

    const char* GetLastError() const { return m_lastError.c_str(); }
    // The kind of the last error, however a caller worded it since.
    ImageFailure GetLastFailure() const { return m_lastFailure; }
    // Keeps at most 255 characters. The kit's own text for memory (kOutOfMemory) is a failure
    // for memory; a caller that words a failure its own way passes the kind on.
    void SetLastError(const std::string& text) const;
    void SetLastError(const std::string& text, ImageFailure kind) const;

    // --- Operations ------------------------------------------------------------------
    // A hooked operation tests bCancel before each row of its result (rows bottom-up), calls
    // NotifyProgress (row, rows) after every nProgressStep-th row and (100, 100) when done.
    // With a destination the result goes there and this image stays untouched; without one
    // the operation works on a private image that replaces this one when it succeeds. A
    // cancelled or failed operation returns false with a last-error text and never replaces
    // this image.
    bool GrayScale(CxImage* dst = nullptr);
    bool Flip(CxImage* dst = nullptr);
    bool Mirror(CxImage* dst = nullptr);
    // Counter-clockwise and clockwise as seen on screen.
    bool RotateLeft(CxImage* dst = nullptr);
    bool RotateRight(CxImage* dst = nullptr);
    bool Rotate180(CxImage* dst = nullptr);
    // A positive angle (degrees) turns the picture counter-clockwise on screen. Interpolation
    // takes the kit's ResampleMethod numbers, overflow a RotateOverflow. replColor (or black)
    // fills uncovered pixels in the background and transparent modes.
    bool Rotate2(float angle, CxImage* dst = nullptr, int interpolation = kResampleNearest,
                 int overflow = kOverflowBackground, const RGBQUAD* replColor = nullptr,
                 bool optimizeRightAngles = true, bool keepOriginalSize = false);
    bool Resample(long newWidth, long newHeight, int mode = kResampleNearest, CxImage* dst = nullptr);
    // Without a palette: black and white for 1 bit, an adaptive palette for 4 and 8 bits.
    // clrImportant limits the entries of the given palette that pixels may use (0: all).
    bool DecreaseBpp(DWORD bpp, bool errorDiffusion, const RGBQUAD* palette = nullptr, DWORD clrImportant = 0,
                     CxImage* dst = nullptr);
    bool IncreaseBpp(DWORD bpp, CxImage* dst = nullptr);
    // Rectangle in rows counted from the top; right and bottom exclusive.
    bool Crop(long left, long top, long right, long bottom, CxImage* dst = nullptr);
    // Each pixel (x, y), y counted from the top, takes the picture at
    // (x + xgain·(y − ypivot), y + ygain·(x − xpivot)); black where that falls outside.
    bool Skew(float xgain, float ygain, long xpivot = 0, long ypivot = 0, bool interpolate = false,
              CxImage* dst = nullptr);
    // The picture centred on a canvas of exactly that size; refused when it would shrink.
    bool Expand(long newWidth, long newHeight, RGBQUAD canvasColor, CxImage* dst = nullptr);
    // The picture shrunk to fit (never enlarged) and centred on a canvas of that size.
    bool Thumbnail(long newWidth, long newHeight, RGBQUAD canvasColor, CxImage* dst = nullptr);
    // A CircleType distortion inside a circle of that radius about the centre of the
    // selection box or picture (0: half its shorter side); k is the swirl's turn.
    bool CircleTransform(int type, long radius = 0, float k = 1.0f, CxImage* dst = nullptr);
    // Black and white (1 bit): white where the luma exceeds level.
    bool Threshold(BYTE level, CxImage* dst = nullptr);
    // Lightest and darkest colour of a ksize × ksize neighbourhood.
    bool Dilate(long ksize = 2, CxImage* dst = nullptr);
    bool Erode(long ksize = 2, CxImage* dst = nullptr);
    bool ShiftRGB(long r, long g, long b, CxImage* dst = nullptr);
    // Adds the same random amount in −level/2 .. level/2 to the three channels of a pixel.
    bool Noise(long level, CxImage* dst = nullptr);
    // Each pixel takes the colour of a random pixel at most radius away.
    bool Jitter(long radius = 2, CxImage* dst = nullptr);
    // v' = (v − 128)·(100 + contrast)/100 + 128 + brightness per channel.
    bool Light(long brightness, long contrast = 0, CxImage* dst = nullptr);
    // v' = 255·(v/255)^(1/gamma) per channel.
    bool Gamma(float gamma, CxImage* dst = nullptr);
    // Per-level pixel counts inside the selection (arrays of 256, null to skip; colour space
    // 0 only); returns the largest count.
    long Histogram(long* red, long* green = nullptr, long* blue = nullptr, long* gray = nullptr,
                   long colorSpace = 0) const;

protected:
    // Codecs and operations fill pictures through these.
    friend class ImageCodec;
    friend struct ImageOps;
    // Exchanges the pictures of two images: size, depth, pixels, palette, alpha, selection,
    // transparent index and resolution; type, settings and hooks stay with each image.
    void SwapPicture(CxImage& other);
    // Writes `bytes` as the file `path` the way Save does.
    bool WriteFileBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes) const;

    DWORD m_width = 0;
    DWORD m_height = 0;
    WORD m_bpp = 0;
    DWORD m_effWidth = 0;
    DWORD m_type = 0;
    PictureBits m_bits;
    std::vector<RGBQUAD> m_palette;
    std::vector<BYTE> m_alpha;
    std::vector<BYTE> m_selection;
    RECT m_selectionBox{};
    long m_transIndex = -1;
    long m_xDpi = 96;
    long m_yDpi = 96;

    BYTE m_jpegQuality = 90;
    BYTE m_jpegScale = 0;
    std::int32_t m_escape = 0;
    DWORD m_codecOptions[CMAX_IMAGE_FORMATS] = {};
    long m_frame = 0;
    long m_numFrames = 0;
    DWORD m_frameDelay = 0;
    // Written by the decoder of a load into the image the load was called on.
    mutable std::atomic<DWORD> m_progress{0};
    mutable std::string m_lastError;
    mutable std::string m_saveNotes;
    mutable ImageFailure m_lastFailure = ImageFailure::kOther;

private:
    // A probe of a file longer than the prefix read for it.
    bool ProbeLargeFile(FileReader& file, DWORD imageType, std::vector<BYTE>& prefix);
    // A full decode of a file longer than that prefix: its format is found by a probe, and a
    // codec that reads files decodes it through a window instead of from a copy of it all.
    bool DecodeLargeFile(FileReader& file, DWORD imageType, std::vector<BYTE>& prefix);
    // One decoder's attempt: `decode` fills a fresh image, whose picture is taken only on
    // success; otherwise `error` gets the decoder's text, and running out of memory sets
    // `outOfMemory`.
    bool TakeDecoded(const ImageCodec& codec, const std::function<bool(CxImage& out)>& decode, std::string& error,
                     bool& outOfMemory);
    // A large JPEG (by its first bytes, loaded as a JPEG or by detection) decoded straight
    // from the file: true when it decoded, false (error set) when the read failed, was
    // cancelled or ran out of memory, or its data did not decode and the file is longer than
    // a probe's prefix. Nothing when the file is no such JPEG or a short one did not decode:
    // the load then goes on from memory, which gives every decoder its chance and the error
    // texts as always.
    std::optional<bool> LoadJpegFromFile(FileReader& file, DWORD imageType);
};
