#pragma once

#include <QDockWidget>

// A docking pane named by a command id: the same id shows or hides it from a menu. The pane
// asks for its initial size until the user or a stored layout gives it another.
class CDockPane : public QDockWidget {
    Q_OBJECT
public:
    CDockPane(int id, const QString& title, QWidget* parent);

    int Id() const { return m_id; }
    void SetInitialSize(const QSize& size) { m_initialSize = size; }
    QSize sizeHint() const override;

private:
    int m_id;
    QSize m_initialSize{200, 200};
};
