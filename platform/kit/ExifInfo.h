#pragma once
// The camera data of a JPEG file's EXIF block, as the properties dialog shows it.

#include "platform/wintypes/WinTypes.h"

#include <cstddef>
#include <filesystem>
#include <string>

struct ExifInfo {
    std::string cameraMake;
    std::string cameraModel;
    std::string dateTime;
    int width = 0;
    int height = 0;
    // Resolution divided by the unit gives dots per inch: 1 for inches, 1 / 2.54 for
    // centimetres, 0 when the file names no unit.
    float resolutionUnit = 0;
    float xResolution = 0;
    float yResolution = 0;
    int orientation = 0;
    int flashUsed = 0;
    float focalLength = 0;      // mm
    float ccdWidth = 0;         // mm
    float exposureTime = 0;     // s
    float brightness = 0;
    float apertureFNumber = 0;
    float distance = 0;         // m; negative for infinity
    int isoEquivalent = 0;
    int whiteBalance = 0;       // light source: 1 daylight, 2 fluorescent, 3 incandescent
    int meteringMode = 0;
    int exposureProgram = 0;
};

// False when the data holds no EXIF block. Width and height fall back to the picture's.
bool ReadExifInfo(const BYTE* data, std::size_t size, ExifInfo& info);
bool ReadExifInfo(const std::filesystem::path& path, ExifInfo& info);
