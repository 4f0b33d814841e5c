#pragma once
// The program's image: exactly a kit image, plus loading by the file name's format.

#include "platform/kit/CxImage.h"

#include <QString>

class CImageEx : public CxImage {
public:
    CImageEx() = default;
    ~CImageEx() override;

    // Loads with the format the extension names as the typed attempt; an extension that names
    // no format goes straight to detection. False with the kit's last-error text.
    bool LoadByExtension(const QString& path);
};
