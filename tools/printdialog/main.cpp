// The print dialog outside the program, for a person to look at it.
//
//     lumrix_printdialog FILE...             prints the pictures through the dialog
//     lumrix_printdialog --screenshot PNG    writes a picture of the dialog set up on made-up
//                                            pictures: index sheets with captions and a header
#include "print/dialogs/PrintImages.h"
#include "print/dialogs/PrintImagesDlg.h"
#include "records/FileItem.h"
#include "res/FrameResources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Pictures of coloured bands, each in its own colours.
QStringList MakePictures(const QString& folder, int count)
{
    // Each picture's colours step by hue: the sky's top hue is i*47 mod 360 and its bottom hue is
    // 180 degrees further round. For example, i=1 gives 47 and 227. The circle moves 30 pixels
    // right per picture.
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, QColor::fromHsv((i * 47) % 360, 120, 250));
        sky.setColorAt(1, QColor::fromHsv((i * 47 + 180) % 360, 200, 120));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor::fromHsv((i * 83) % 360, 220, 230));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(200 + i * 30, 200), 110, 110);
        // The painter is ended before the save so the image is no longer being painted on when it
        // is written.
        painter.end();
        // Names are zero-padded to two digits: photo01.jpg up to photo08.jpg for eight pictures.
        paths << folder + QStringLiteral("/photo%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        image.save(paths.back(), "JPG", 90);
    }
    return paths;
}

int Screenshot(const QString& file)
{
    // The temporary folder lives until Screenshot returns, so the pictures exist for as long as
    // the dialog runs.
    QTemporaryDir folder;
    CPrintImagesDlg dlg;
    dlg.m_paths = MakePictures(folder.path(), 8);
    dlg.resize(980, 720);
    // The result starts as failure and becomes 0 only after a successful grab, so a dialog that
    // closes before the grab reports an error.
    int result = 1;
    // The zero-delay timer runs once DoModal's event loop has started, when the dialog's controls
    // exist. The last printer is chosen, and the same checkbox is clicked and the text box filled
    // twice, with a radio click in between.
    QTimer::singleShot(0, &dlg, [&] {
        auto* printers = dlg.Item<QComboBox>(1045);
        printers->setCurrentIndex(printers->count() - 1);
        dlg.Item<QRadioButton>(1059)->click();
        dlg.Item<QSlider>(1061)->setValue(3);
        dlg.Item<QSlider>(1060)->setValue(2);
        dlg.Item<QCheckBox>(1066)->click();
        dlg.Item<QPlainTextEdit>(1067)->setPlainText(QStringLiteral("<FileName> <ImageWidth>x<ImageHeight>"));
        dlg.Item<QRadioButton>(1064)->click();
        dlg.Item<QCheckBox>(1066)->click();
        dlg.Item<QPlainTextEdit>(1067)->setPlainText(QStringLiteral("<PageNumber>/<PageCount>"));
        // The 300 ms wait lets the dialog redraw its settings before it is grabbed. reject() then
        // ends DoModal.
        QTimer::singleShot(300, &dlg, [&] {
            result = dlg.grab().save(file) ? 0 : 1;
            dlg.reject();
        });
    });
    dlg.DoModal();
    dlg.FreePrintCache();
    if (result != 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitFrameResources();
    // The program's own name is dropped. The screenshot mode needs exactly two arguments; any
    // other arguments are all taken as picture paths.
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--screenshot"))
        return Screenshot(args[1]);
    // records owns the file items and items holds plain pointers to them for PrintImages. Both
    // outlive the call, and no arguments gives an empty list.
    std::vector<std::unique_ptr<CFileItem>> records;
    std::vector<CFileItem*> items;
    for (const QString& path : args) {
        records.push_back(std::make_unique<CFileItem>());
        records.back()->m_strPath = path;
        items.push_back(records.back().get());
    }
    PrintImages(items, nullptr);
    return 0;
}
