#pragma once
// Window style bits that creation calls take (Create(style, rect, parent, id)): the ones
// that have a meaning on Qt widgets.

#include "platform/wintypes/WinTypes.h"

class QWidget;

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// What Create(style, rect, parent, id) does to a widget: parent, place, enable and show it
// as the style says.
void PlaceChildWindow(QWidget* window, DWORD style, const RECT& rect, QWidget* parent);
