/*
 * Stores the batch save options in the profile and hands them to the kit before a save. LoadSave
 * serves both directions: it writes the field's current value or reads it back with a fallback, so
 * each LoadSave*Options call moves one format's fields the way its flag chooses.
 */
#include "imaging/ImageSaveOptions.h"

#include "platform/framework/core/Profile.h"

namespace {

const QString kSection = QStringLiteral("Image Options");

void LoadSave(bool save, const char* key, int& value, int fallback)
{
    const QString entry = QString::fromLatin1(key);
    if (save)
        WriteProfileInt(kSection, entry, value);
    else
        value = static_cast<int>(GetProfileInt(kSection, entry, fallback));
}

} // namespace

ImageSaveOptions g_imageSaveOptions;

void ImageSaveOptions::ApplyTo(CxImage& image) const
{
    // The quality is clamped to 0..100 before narrowing to a byte: 150 becomes 100.
    image.SetJpegQuality(static_cast<BYTE>(nJpegQuality < 0 ? 0 : nJpegQuality > 100 ? 100 : nJpegQuality));
    image.SetCodecOption(static_cast<DWORD>(nJpegOption), CXIMAGE_FORMAT_JPG);
    image.SetCodecOption(static_cast<DWORD>(nGifOption), CXIMAGE_FORMAT_GIF);
    image.SetCodecOption(static_cast<DWORD>(nPngOption), CXIMAGE_FORMAT_PNG);
    image.SetCodecOption(static_cast<DWORD>(nTiffOption), CXIMAGE_FORMAT_TIF);
}

void LoadSaveJpegOptions(bool save)
{
    // The fallbacks come from a default-constructed struct, so they match the member initialisers.
    const ImageSaveOptions defaults;
    LoadSave(save, "jpeg quality", g_imageSaveOptions.nJpegQuality, defaults.nJpegQuality);
    LoadSave(save, "jpeg", g_imageSaveOptions.nJpegOption, defaults.nJpegOption);
}

void LoadSaveGifOptions(bool save)
{
    LoadSave(save, "gif", g_imageSaveOptions.nGifOption, ImageSaveOptions::GifLzw);
}

void LoadSavePngOptions(bool save)
{
    LoadSave(save, "png", g_imageSaveOptions.nPngOption, ImageSaveOptions::PngPlain);
}

void LoadSaveTiffOptions(bool save)
{
    LoadSave(save, "tif", g_imageSaveOptions.nTiffOption, ImageSaveOptions::TiffAutomatic);
}
