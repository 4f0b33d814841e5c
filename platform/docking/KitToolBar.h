#pragma once

#include "platform/docking/CommandUi.h"

#include <QToolBar>

class CCommandActions;
class QComboBox;
class QToolButton;

// A toolbar built from a toolbar resource. Its buttons show the window's command actions, so
// their enabled and checked states follow the command route. A locked toolbar keeps the
// buttons of its resource: customisation may show or hide it, never change its buttons.
class CKitToolBar : public QToolBar {
    Q_OBJECT
public:
    CKitToolBar(int id, const QString& title, QWidget* parent);

    int Id() const { return m_id; }
    bool IsLocked() const { return m_locked; }

    // Builds the buttons of toolbar resource `resourceId`; their images join the command image
    // collection so menus show them too. False when the resource is missing or broken.
    bool LoadToolBar(int resourceId, CCommandActions* actions, bool locked);
    // Puts the resource's buttons back, dropping every replacement.
    void RestoreButtons();

    QList<int> ButtonIds() const;
    QAction* ButtonAction(int id) const;
    QWidget* ButtonWidget(int id) const;

    // Replaces a button by one that runs its command when clicked and drops down `popup`.
    QToolButton* ReplaceWithMenuButton(int id, const QList<MenuItem>& popup, const QString& text);
    // Replaces a button by a drop-down list of the given width (pixels); choosing a row runs
    // the command.
    QComboBox* ReplaceWithComboButton(int id, int width, int dropDownHeight);
    QComboBox* ComboButton(int id) const;

    QSize ImageSize() const { return m_imageSize; }
    QSize ButtonSize() const { return m_buttonSize; }
    void SetSizes(const QSize& button, const QSize& image);
    // Customisation options: images half as large again, and tooltips on or off.
    void SetLargeImages(bool large);
    void SetToolTipsShown(bool show) { m_toolTips = show; }

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InsertReplacement(int id, QWidget* widget);

    int m_id;
    int m_resourceId = 0;
    bool m_locked = false;
    CCommandActions* m_actions = nullptr;
    QSize m_buttonSize;
    QSize m_imageSize;
    bool m_largeImages = false;
    bool m_toolTips = true;
};
