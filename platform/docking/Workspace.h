#pragma once

#include <QByteArray>
#include <QString>

class QMainWindow;

// The docking kit's workspace: the registry section in which the frame in use keeps its
// layout, its toolbar options and its integers ("ApplicationLook"). The section lies directly
// under the program's key, like every profile section.
class CWorkspace {
public:
    static CWorkspace& Instance();

    void SetRegistryBase(const QString& section) { m_section = section; }
    const QString& RegistryBase() const { return m_section; }

    int GetInt(const QString& name, int defaultValue) const;
    bool WriteInt(const QString& name, int value);
    QByteArray GetBinary(const QString& name) const;
    bool WriteBinary(const QString& name, const QByteArray& bytes);

    // Window placement, bars and panes of a frame; false when nothing is stored or the stored
    // state does not fit the frame.
    bool SaveState(const QMainWindow& frame);
    bool LoadState(QMainWindow& frame);

private:
    QString m_section = QStringLiteral("Workspace");
};
