#pragma once
// One scanned page as SANE delivers it, written line by line into the rows of the picture it
// becomes, so that the page is held once from its first line to the window that saves or shows
// it. SANE sends a page as one frame (grey or interleaved RGB) or as three frames (red, green
// and blue, in any order); samples are 1, 8 or 16 bits. The picture keeps 1-bit grey as 1-bit
// line art, other grey as 8-bit grey and colour as 24-bit; 16-bit samples keep their high byte.

#include "platform/kit/CxImage.h"

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScanPage {
public:
    // Starts a frame with its parameters. False (with the reason) for a frame this page
    // cannot take: an unknown format or depth, or a frame whose size differs from the first.
    // A first frame of known height takes the page's memory at once, so a page too large for
    // the memory left fails (std::bad_alloc) before the device is read.
    bool BeginFrame(const SANE_Parameters& params, std::string& reason);
    // Bytes of the current frame as sane_read gives them; std::bad_alloc when a page of
    // unknown height outgrows the memory left.
    void AddBytes(const SANE_Byte* data, std::size_t size);
    // The page is complete after the frame that SANE marks as the last.
    bool IsComplete() const { return m_complete; }
    // Expected bytes of the whole page, 0 when the height is not known in advance.
    std::size_t ExpectedBytes() const;
    std::size_t BytesRead() const { return m_bytesRead; }

    // Makes the page's rows `picture`'s, without a copy, with `dpi` as its resolution; the
    // page is empty afterwards. False (and `picture` untouched) when the page is not complete
    // or no line arrived.
    bool TakePicture(CxImage& picture, int dpi);
    int Height() const;
    // 1, 8 or 24.
    int BitsPerPixel() const;

private:
    // Writes the line just completed of the current frame into its row.
    void PutLine(int y, const std::uint8_t* line);
    std::uint8_t* Row(int y) { return m_rows.data() + static_cast<std::size_t>(y) * m_rowBytes; }

    SANE_Parameters m_first{};   // of the page's first frame
    SANE_Parameters m_frame{};   // of the frame being read
    std::vector<int> m_frameLines;
    int m_width = 0;
    std::size_t m_rowBytes = 0;
    // The picture's rows, top-down as the lines arrive.
    PictureBits m_rows;
    std::vector<std::uint8_t> m_line;   // the line being received
    std::size_t m_lineFill = 0;
    bool m_complete = false;
    std::size_t m_bytesRead = 0;
};
