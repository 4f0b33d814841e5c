#pragma once

#include "mail/MimeCoder.h"

// Base64 with the standard alphabet and "=" padding (RFC 2045), without line breaks.
class CBase64Coder : public CMimeCoder {
public:
    // Decoding refuses any character outside the alphabet (line breaks included) with 0.
    int Decode(const QByteArray& text, QByteArray& buffer) override;
    QByteArray Encode(const unsigned char* data, int length) override;

    static QByteArray Encode(const QByteArray& bytes);

private:
    // Next 6 bits of the input, most significant first; false when the input is used up.
    bool NextSextet(unsigned& value);

    unsigned m_nBitsWaiting = 0;
    unsigned m_nBitBuffer = 0;
    const unsigned char* m_pInput = nullptr;
    int m_nInputLength = 0;
};
