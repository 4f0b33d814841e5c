#include "app/ShellIntegration.h"
#include "app/ViewerApp.h"
#include "browser/MainFrame.h"
#include "res/FrameResources.h"
#include "viewer/EditFrameWnd.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers and dates written to files and the registry store never follow the locale.
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
    InitFrameResources();

    FrameFactories factories;
    factories.createBrowser = &CreateBrowserFrame;
    factories.createViewer = &CreateViewerFrame;
    factories.unregisterFileTypes = &UnregisterAllFileTypes;
    theApp.SetFrameFactories(factories);
    return theApp.Run(QApplication::arguments().mid(1));
}
