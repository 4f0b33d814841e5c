/*
 * Holds the launcher table; ShowOptions calls its options entry or returns IDCANCEL.
 */
#include "appcore/Launchers.h"

#include "platform/framework/PropertySheet.h"

Launchers g_launchers;

int ShowOptions(QWidget* parent, int firstPage)
{
    return g_launchers.showOptions ? g_launchers.showOptions(parent, firstPage) : IDCANCEL;
}
