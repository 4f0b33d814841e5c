#pragma once
// Kit pictures on a Qt painter. Drawing takes the nearest source pixel for each destination
// pixel and reads only the pixels that land inside the painter's clip and device, so a huge
// picture at any zoom costs what the visible part costs. Pictures with an alpha plane or a
// transparent palette index are blended over what is already there.

#include "platform/kit/CxImage.h"

#include <QImage>
#include <QPainter>

// Draws the source rectangle (xSrc, ySrc, srcWidth, srcHeight), ySrc counted from the bottom
// row as device-independent bitmaps count, into the destination rectangle. False when
// there is nothing to draw, or no memory to draw it with.
bool Stretch(QPainter& painter, const CxImage& image, int x, int y, int width, int height, int xSrc, int ySrc,
             int srcWidth, int srcHeight);
// The whole picture into the rectangle; a size of 0 or less takes the picture's own.
bool Draw(QPainter& painter, const CxImage& image, int x, int y, int width = -1, int height = -1);
// The whole picture as a Qt image (ARGB when it has transparency, RGB otherwise); null when
// the picture is empty.
QImage MakeBitmap(const CxImage& image);
