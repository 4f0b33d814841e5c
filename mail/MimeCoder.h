#pragma once

#include <QByteArray>

// A transfer encoding of MIME: bytes to text and back.
class CMimeCoder {
public:
    virtual ~CMimeCoder() = default;
    // Decodes text into buffer; returns the number of bytes written, 0 on bad input.
    virtual int Decode(const QByteArray& text, QByteArray& buffer) = 0;
    virtual QByteArray Encode(const unsigned char* data, int length) = 0;
};
