// Printer state as text for the print dialog's status box.
#pragma once

#include "platform/wintypes/WinTypes.h"

#include <QString>

// The text of one status value; combinations of values, 0 and unknown values read "Ready".
QString GetPrinterStatusText(DWORD status);
