#pragma once
// A page of a property sheet (CPropertySheet), with the framework's page rules: the page is
// set up (OnInitDialog) the first time it is shown; leaving it or pressing OK first asks
// OnKillActive, which validates and may refuse; OK then applies every page that was set up,
// in order (OnApply, by default OnOK); Cancel calls OnCancel on them. Pages never shown take
// no part in OK or Cancel.

#include "platform/framework/DataExchange.h"
#include "platform/wintypes/WinTypes.h"

#include <QString>
#include <QWidget>

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(UINT templateId, const QString& caption, QWidget* parent = nullptr);

    QString GetCaption() const { return m_strCaption; }
    bool IsInitialized() const { return m_bInitialized; }

    // Runs OnInitDialog once.
    void EnsureInitialized();

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return TRUE; }
    virtual BOOL OnApply();
    virtual void OnOK() {}
    virtual void OnCancel() {}

    // The control with this id on the page, or null.
    template <class T = QWidget>
    T* GetDlgItem(int id) const
    {
        return FindDlgItem<T>(this, id);
    }

private:
    QString m_strCaption;
    bool m_bInitialized = false;
};
