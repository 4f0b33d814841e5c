// The controls gallery: one window with each shared control, for a person to look at them.
//
//     lumrix_gallery                      shows the window
//     lumrix_gallery --screenshot DIR     writes DIR/gallery.png and one picture per panel
#include "tools/gallery/GalleryPanels.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QTimer>

#include <cstdio>

namespace {

// The box is created without a parent; adding it to the grid later puts it in the window. The
// box's layout takes the content widget.
QGroupBox* Framed(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shotDir;
    const QStringList args = app.arguments();
    // --screenshot counts only when a value follows it. Given as the last argument, it leaves
    // shotDir empty, and the window is shown for normal use.
    if (const qsizetype i = args.indexOf(QStringLiteral("--screenshot")); i >= 0 && i + 1 < args.size())
        shotDir = args[i + 1];

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumrix Viewer controls"));
    auto* grid = new QGridLayout(&window);
    auto* sliders = new SliderPanel;
    auto* busy = new BusyPanel;
    auto* lists = new ListPanel;
    auto* drawing = new DrawingPanel;
    // Each name becomes a per-panel file name such as "busy.png". The order fixes the grid places,
    // with the lists panel in column 1 spanning all three rows.
    const std::pair<const char*, QGroupBox*> panels[] = {
        {"sliders", Framed(QStringLiteral("Flat slider and angle dial"), sliders)},
        {"busy", Framed(QStringLiteral("Busy bar"), busy)},
        {"drawing", Framed(QStringLiteral("Device context, off-screen painting, anti-aliased surface"), drawing)},
        {"lists", Framed(QStringLiteral("List control: custom-draw report view and icon view"), lists)},
    };
    grid->addWidget(panels[0].second, 0, 0);
    grid->addWidget(panels[1].second, 1, 0);
    grid->addWidget(panels[2].second, 2, 0);
    grid->addWidget(panels[3].second, 0, 1, 3, 1);
    window.show();
    if (shotDir.isEmpty())
        return app.exec();

    // Let the busy bar move a little, then take the pictures.
    QTimer::singleShot(700, [&] {
        // mkpath creates any missing parent folders as well.
        QDir().mkpath(shotDir);
        bool ok = window.grab().save(shotDir + QStringLiteral("/gallery.png"));
        for (const auto& [name, box] : panels)
            ok = box->grab().save(shotDir + QStringLiteral("/%1.png").arg(QString::fromLatin1(name))) && ok;
        std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(shotDir));
        // The exit code is 1 if the window or any panel could not be saved.
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
