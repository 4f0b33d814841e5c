/*
 * Builds the About box in its constructor: a painted banner, the icon beside the product name, the
 * version and the web-address link, a thank-you line, the read-only credits and one OK button.
 * Every text comes from the string table, so translated tables change the box without code
 * changes. BuildCredits assembles the credits once, and the constructor keeps them in m_strCredits
 * as well as showing them, so callers can read the text without going through the widget.
 */
#include "app/AboutDlg.h"

#include "appcore/ViewerApp.h"
#include "platform/framework/DataExchange.h"
#include "res/StringTable.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum {
    IDS_ABOUT_CAPTION = 21000,
    IDS_ABOUT_PRODUCT = 21001,
    IDS_ABOUT_VERSION = 21002,
    IDS_ABOUT_THANKS = 21003,
    IDS_ABOUT_OK = 21004,
    IDS_ABOUT_PROGRAMMERS = 21005,
    IDS_ABOUT_DESIGNERS = 21006,
    IDS_ABOUT_LIBRARIES = 21007,
    IDS_ABOUT_TIFF_NOTICE = 21008,
};

// The banner across the top of the box (bitmap 234).
QPixmap Banner(const QString& product, int width)
{
    // The banner is 56 pixels high and as wide as the caller asks; the constructor passes 420,
    // matching resize(420, 420), so it spans the dialog's initial width. The gradient runs from
    // dark blue at the left to a lighter blue at the right. The name is drawn in bold 18 pt white,
    // inset 16 pixels from the left and centred vertically.
    QPixmap banner(width, 56);
    QPainter painter(&banner);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(24, 62, 128));
    gradient.setColorAt(1, QColor(104, 160, 224));
    painter.fillRect(banner.rect(), gradient);
    QFont font = painter.font();
    font.setPointSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(banner.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, product);
    return banner;
}

} // namespace

QString CAboutDlg::BuildCredits()
{
    // Only the programming and design blocks get a heading put in front; the library
    // acknowledgement and the TIFF notice are used exactly as the table gives them.
    const QStringList blocks{
        QStringLiteral("Programming:\n") + LoadStringRes(IDS_ABOUT_PROGRAMMERS),
        QStringLiteral("Design:\n") + LoadStringRes(IDS_ABOUT_DESIGNERS),
        LoadStringRes(IDS_ABOUT_LIBRARIES),
        LoadStringRes(IDS_ABOUT_TIFF_NOTICE),
    };
    return blocks.join(QStringLiteral("\n\n"));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(DialogName(IDD));
    setWindowTitle(LoadStringRes(IDS_ABOUT_CAPTION));
    const QString product = LoadStringRes(IDS_ABOUT_PRODUCT);

    auto* banner = new QLabel(this);
    banner->setPixmap(Banner(product, 420));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/res/icons/app-48.png")).pixmap(48, 48));
    auto* name = new QLabel(product, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* version = new QLabel(LoadStringRes(IDS_ABOUT_VERSION), this);

    const QString address = LoadStringRes(IDS_URL_WEB_SITE);
    m_link = new QPushButton(address, this);
    m_link->setObjectName(DlgItemName(IDC_LINK));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(QStringLiteral("color: #0000ee; text-decoration: underline; text-align: left;"));
    // The lambda captures the address by value, so a click always opens the text loaded here,
    // whatever happens to the button afterwards.
    connect(m_link, &QPushButton::clicked, this, [address] { theApp.OpenURL(address); });

    m_strCredits = BuildCredits();
    m_credits = new QPlainTextEdit(this);
    m_credits->setObjectName(DlgItemName(IDC_CREDITS));
    m_credits->setReadOnly(true);
    m_credits->setPlainText(m_strCredits);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadStringRes(IDS_ABOUT_OK), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* header = new QHBoxLayout;
    header->addWidget(icon);
    auto* lines = new QVBoxLayout;
    lines->addWidget(name);
    lines->addWidget(version);
    lines->addWidget(m_link);
    header->addLayout(lines, 1);
    auto* layout = new QVBoxLayout(this);
    // There is no margin at the top or sides, so the banner touches the dialog's edges; the body
    // layout below supplies its own 12-pixel side margins.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->addLayout(header);
    body->addWidget(new QLabel(LoadStringRes(IDS_ABOUT_THANKS), this));
    body->addWidget(m_credits);
    body->addWidget(buttons);
    layout->addLayout(body);
    resize(420, 420);
}
