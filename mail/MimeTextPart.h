#pragma once

#include "mail/MimePartHandler.h"

// The message text as a "text/plain" part, its lines wrapped at the line width.
class CMimeTextPart : public CMimePartHandler {
public:
    explicit CMimeTextPart(int lineWidth) : CMimePartHandler(MimePartText), m_nLineWidth(lineWidth) {}

    bool EmitPart(const QByteArray& content, const QByteArray& parameters, int encoding,
                  bool isPath, QByteArray& body) override;
    QByteArray ContentTypeName() const override { return "text/plain"; }
    QByteArray BuildPartHeader(const QByteArray& content, const QByteArray& parameters,
                               int encoding, bool flag) const override;

    // Breaks lines longer than the width at their last blank; words are never split.
    QByteArray WrapLines(const QByteArray& text) const;

private:
    int m_nLineWidth;
};
