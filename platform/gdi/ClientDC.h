#pragma once
// A window's client context outside painting. Qt windows draw only in their paint event, so
// this context draws nothing: it measures text with the system font and reports the client
// area as its clip box. Code that wants to show something invalidates the window instead.

#include "platform/gdi/DC.h"

#include <QSize>

class CClientDC : public CDC {
public:
    explicit CClientDC(QSize clientSize = {}) { SetMeasureSize(clientSize); }
};
