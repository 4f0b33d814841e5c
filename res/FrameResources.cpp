/*
 * Registers the compiled-in frames resource bundle with Qt's resource system.
 */
#include "res/FrameResources.h"

#include <QtGlobal>

void InitFrameResources()
{
    Q_INIT_RESOURCE(frames);
}
