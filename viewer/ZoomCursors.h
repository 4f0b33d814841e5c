#pragma once
// The cursors of the zoom tools: a magnifying glass with a plus (zoom in) or a minus (zoom
// out) in its lens, drawn by the program. The hot spot is the middle of the lens.

#include <QCursor>

QCursor MagnifierCursor(bool zoomIn);
