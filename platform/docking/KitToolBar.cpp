/*
 * Loads a toolbar resource into buttons bound to the window's command actions, and lets callers
 * swap single buttons for a menu button or a combo box. A swapped-in widget sits in a
 * QWidgetAction holder tagged with the command id it replaces, so ButtonIds, ButtonAction and
 * ButtonWidget still find it by that id and RestoreButtons can find and delete it. The image size
 * drives the icon size through SetLargeImages, and an event filter on each child widget drops
 * tooltips while they are switched off.
 */
#include "platform/docking/KitToolBar.h"

#include "platform/framework/CommandActions.h"

#include <QChildEvent>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Ties a replacement widget's holder to the command it stands for.
constexpr const char* kReplacementProperty = "lxReplacedCommand";

int EntryId(const QAction* action)
{
    // A holder answers with the id it replaced; any other action answers with its own command id.
    const QVariant replaced = action->property(kReplacementProperty);
    return replaced.isValid() ? replaced.toInt() : CommandIdOf(action);
}

} // namespace

CKitToolBar::CKitToolBar(int id, const QString& title, QWidget* parent)
    : QToolBar(title, parent), m_id(id)
{
    setObjectName(QStringLiteral("toolbar-%1").arg(id));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

bool CKitToolBar::LoadToolBar(int resourceId, CCommandActions* actions, bool locked)
{
    const ToolbarResource resource = LoadToolbarResource(resourceId);
    // A bad resource returns before any member changes, leaving the toolbar as it was.
    if (!resource.valid)
        return false;
    m_resourceId = resourceId;
    m_actions = actions;
    m_locked = locked;
    const QSize image(resource.buttonWidth, resource.buttonHeight);
    // Buttons get 7 pixels each way on top of the image: 16x15 images give 23x22 buttons.
    SetSizes(image + QSize(7, 7), image);
    for (const ToolbarButtonDef& button : resource.buttons)
        if (button.id != 0 && !button.image.isEmpty())
            CommandImages::Set(button.id, QIcon(button.image));
    RestoreButtons();
    return true;
}

void CKitToolBar::RestoreButtons()
{
    // Holders are gathered before clear(), which only removes actions; deleting them also disposes
    // of their widgets, while command actions are only removed, not deleted.
    QList<QAction*> replacements;
    for (QAction* action : actions())
        if (action->property(kReplacementProperty).isValid())
            replacements.append(action);
    clear();
    qDeleteAll(replacements);
    // The resource is read again here, so a restore needs only m_resourceId.
    for (const ToolbarButtonDef& button : LoadToolbarResource(m_resourceId).buttons) {
        if (button.id == 0) {
            addSeparator();
            continue;
        }
        QAction* action = CommandAction(m_actions, button.id, CommandTip(button.id));
        action->setIcon(CommandImages::Get(button.id));
        addAction(action);
    }
}

QList<int> CKitToolBar::ButtonIds() const
{
    QList<int> ids;
    for (QAction* action : actions())
        if (!action->isSeparator())
            ids.append(EntryId(action));
    return ids;
}

QAction* CKitToolBar::ButtonAction(int id) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && EntryId(action) == id)
            return action;
    return nullptr;
}

QWidget* CKitToolBar::ButtonWidget(int id) const
{
    QAction* action = ButtonAction(id);
    return action ? widgetForAction(action) : nullptr;
}

void CKitToolBar::InsertReplacement(int id, QWidget* widget)
{
    QAction* old = ButtonAction(id);
    auto* holder = new QWidgetAction(this);
    holder->setDefaultWidget(widget);
    holder->setProperty(kReplacementProperty, id);
    // With no button for the id, old is null and the holder is appended at the end.
    insertAction(old, holder);
    if (old)
        removeAction(old);
}

QToolButton* CKitToolBar::ReplaceWithMenuButton(int id, const QList<MenuItem>& popup,
                                                const QString& text)
{
    auto* button = new QToolButton(this);
    QAction* command = CommandAction(m_actions, id, text);
    // Through the default action, clicking the main part runs the command and the button follows
    // its state; with MenuButtonPopup the arrow part opens the menu.
    button->setDefaultAction(command);
    button->setIconSize(iconSize());
    button->setAutoRaise(true);
    auto* menu = new QMenu(button);
    FillMenu(menu, popup, m_actions);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // Keeps this button's icons in step when SetLargeImages changes the bar's icon size.
    connect(this, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
    InsertReplacement(id, button);
    return button;
}

QComboBox* CKitToolBar::ReplaceWithComboButton(int id, int width, int dropDownHeight)
{
    auto* combo = new QComboBox(this);
    combo->setFixedWidth(width);
    // Visible rows are the drop-down height over a row of font height plus 4, at least 1: 200
    // pixels with a 16-pixel font gives 10 rows. The inner qMax keeps the divisor above zero.
    combo->setMaxVisibleItems(qMax(1, dropDownHeight / qMax(1, combo->fontMetrics().height() + 4)));
    combo->setToolTip(CommandTip(id));
    QAction* command = CommandAction(m_actions, id, CommandTip(id));
    // The combo is not driven by the action, so its enabled state is copied each time the action
    // changes.
    connect(command, &QAction::changed, combo, [combo, command] { combo->setEnabled(command->isEnabled()); });
    // Any chosen row sends the same command id.
    connect(combo, &QComboBox::activated, this, [this, id] { m_actions->SendCommand(static_cast<UINT>(id)); });
    InsertReplacement(id, combo);
    return combo;
}

QComboBox* CKitToolBar::ComboButton(int id) const
{
    return qobject_cast<QComboBox*>(ButtonWidget(id));
}

void CKitToolBar::SetSizes(const QSize& button, const QSize& image)
{
    m_buttonSize = button;
    m_imageSize = image;
    // Re-applied so a new image size still honours the large-images setting.
    SetLargeImages(m_largeImages);
}

void CKitToolBar::SetLargeImages(bool large)
{
    m_largeImages = large;
    // Half as large again: 24x24 images become 36x36 icons.
    setIconSize(large ? m_imageSize * 3 / 2 : m_imageSize);
}

void CKitToolBar::childEvent(QChildEvent* event)
{
    // Buttons are made as actions are added; each one's tooltips pass through the filter.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QToolBar::childEvent(event);
}

bool CKitToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the tooltip event so no tip appears; all other events pass on.
    if (event->type() == QEvent::ToolTip && !m_toolTips)
        return true;
    return QToolBar::eventFilter(watched, event);
}
