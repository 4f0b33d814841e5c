#pragma once
// The process-wide options with which batch conversions write JPEG, GIF, PNG and TIFF files,
// kept in the profile section "Image Options". Loaded when the batch format page opens,
// changed and saved by the four option dialogs, copied by each batch job; used on the
// user-interface thread. The viewer's own Save does not use them.

#include "platform/kit/CxImage.h"

struct ImageSaveOptions {
    // JPEG encoding values (codec option word of format 3).
    enum { JpegBaseline = 0, JpegOptimized = 8, JpegProgressive = 16 };
    // GIF compression values (format 2).
    enum { GifLzw = 0, GifUncompressed = 1, GifRunLength = 2 };
    // PNG interlacing values (format 4).
    enum { PngPlain = 0, PngInterlaced = 1 };
    // TIFF compression: 0 lets the kit choose by depth; otherwise the TIFF compression tag
    // value (1 none, 2 modified-Huffman run-length, 4 Group 4 fax, 5 LZW, 7 JPEG, 32773
    // PackBits).
    enum { TiffAutomatic = 0 };

    int nJpegQuality = 70;   // 0..100
    int nJpegOption = JpegBaseline;
    int nGifOption = GifLzw;
    int nPngOption = PngPlain;
    int nTiffOption = TiffAutomatic;

    // Hands the options to the kit for the image's next save: the quality, and each value as
    // the codec option word of its format.
    void ApplyTo(CxImage& image) const;
};

// The options of this process.
extern ImageSaveOptions g_imageSaveOptions;

// Each writes its option(s) to the profile (save true) or reads them from it with the
// defaults above (save false). The JPEG one handles the quality and the encoding.
void LoadSaveJpegOptions(bool save);
void LoadSaveGifOptions(bool save);
void LoadSavePngOptions(bool save);
void LoadSaveTiffOptions(bool save);
