/*
 * Registers the program's decoders on construction and loads files by the format their name gives.
 */
#include "imaging/ImageEx.h"

#include "imaging/ImageFormats.h"
#include "imaging/ProgramDecoders.h"

#include <QFile>

CImageEx::CImageEx()
{
    RegisterProgramDecoders();
}

CImageEx::~CImageEx() = default;

bool CImageEx::LoadByExtension(const QString& path)
{
    const int format = GetImageFormatFromFileName(path);
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    // A negative format means unknown and becomes 0, so detection runs.
    return Load(file, static_cast<DWORD>(format < 0 ? 0 : format));
}
