#include "app/launchers/ProgramLaunchers.h"
#include "appcore/ViewerApp.h"
#include "platform/framework/core/BackgroundTask.h"
#include "platform/framework/core/DrawingThreads.h"
#include "platform/framework/core/MallocArenas.h"
#include "platform/framework/core/TimeZoneSetUp.h"
#include "res/FrameResources.h"

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    SetUpTimeZone();
    ShareMallocArenas();
    QApplication application(argc, argv);
    // Numbers and dates written to files and the registry store never follow the locale. Set
    // before the drawing threads start, so no thread ever sees the locale change.
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
    // Without its drawing threads no window can be drawn safely, not even a message box.
    if (!StartDrawingThreads()) {
        std::fprintf(stderr, "%s\n", ThreadStartFailureText().toUtf8().constData());
        return 1;
    }
    InitFrameResources();
    PlugInLaunchers();
    return theApp.Run(QApplication::arguments().mid(1));
}
