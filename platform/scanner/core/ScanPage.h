#pragma once
// One scanned page as SANE delivers it, turned into a packed device-independent bitmap
// (header, palette, rows bottom-up and 4-byte aligned). SANE sends a page as one frame
// (grey or interleaved RGB) or as three frames (red, green and blue, in any order); samples
// are 1, 8 or 16 bits. The picture keeps 1-bit grey as 1-bit line art, other grey as 8-bit
// grey and colour as 24-bit; 16-bit samples keep their high byte.

#include <sane/sane.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScanPage {
public:
    // Starts a frame with its parameters. False (with the reason) for a frame this page
    // cannot take: an unknown format or depth, or a frame whose size differs from the first.
    // A frame of known height takes its memory at once, so a page too large for the memory
    // left fails (std::bad_alloc) before the device is read.
    bool BeginFrame(const SANE_Parameters& params, std::string& reason);
    // Bytes of the current frame as sane_read gives them.
    void AddBytes(const SANE_Byte* data, std::size_t size);
    // The page is complete after the frame that SANE marks as the last.
    bool IsComplete() const { return m_complete; }
    // Lines received so far in the current frame (a hand scanner tells its height only at
    // the end).
    int LinesRead() const;
    // Expected bytes of the whole page, 0 when the height is not known in advance.
    std::size_t ExpectedBytes() const;
    std::size_t BytesRead() const { return m_bytesRead; }

    // The packed bitmap, with `dpi` recorded as its resolution; empty when no line arrived.
    // The frames are let go of as the bitmap is made, so the page is then held by it alone.
    QByteArray TakePackedDib(int dpi);
    int Width() const { return m_width; }
    int Height() const;
    // 1, 8 or 24.
    int BitsPerPixel() const;

private:
    struct Frame {
        SANE_Parameters params{};
        std::vector<std::uint8_t> bytes;
    };
    // Sample `index` of line `y` of a frame, scaled to 8 bits.
    static std::uint8_t Sample(const Frame& frame, int y, int index);
    const Frame* FrameOf(SANE_Frame format) const;
    void WriteRows(std::uint8_t* rows, int height) const;

    std::vector<Frame> m_frames;
    int m_width = 0;
    bool m_complete = false;
    std::size_t m_bytesRead = 0;
};
