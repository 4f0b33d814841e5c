#pragma once
// The options of a device that the scan dialog offers: the value chosen for each and what the
// device allows. An option the device lacks has an empty name list or range and is left alone.

#include <string>
#include <vector>

struct ScanRange {
    double min = 0;
    double max = 0;
};

struct CScanSettings {
    std::string mode;
    std::vector<std::string> modes;
    std::string source;
    std::vector<std::string> sources;
    // Dots per inch: a range, or the listed values when the device takes only those.
    double resolution = 0;
    ScanRange resolutionRange;
    std::vector<double> resolutions;
    bool hasResolution = false;
    // The scan area in millimetres from the top-left corner of the bed.
    double left = 0, top = 0, right = 0, bottom = 0;
    ScanRange xRange, yRange;
    bool hasArea = false;
};
