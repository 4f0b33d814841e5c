#include "app/launchers/ProgramLaunchers.h"
#include "appcore/ViewerApp.h"
#include "res/FrameResources.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers and dates written to files and the registry store never follow the locale.
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
    InitFrameResources();
    PlugInLaunchers();
    return theApp.Run(QApplication::arguments().mid(1));
}
