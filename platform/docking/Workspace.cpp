/*
 * Keeps a frame's settings in one profile section, shared through a single instance; the section
 * is Workspace unless SetRegistryBase changes it. The integer and binary accessors pass that
 * section to the profile functions. SaveState and LoadState store the window geometry and the
 * bar-and-pane layout as two binary values.
 */
#include "platform/docking/Workspace.h"

#include "platform/framework/core/Profile.h"

#include <QMainWindow>

namespace {

// Layout version handed to QMainWindow: a layout from a frame with other bars is refused.
constexpr int kLayoutVersion = 1;
const QString kStateValue = QStringLiteral("FrameState");
const QString kGeometryValue = QStringLiteral("FramePlacement");

} // namespace

CWorkspace& CWorkspace::Instance()
{
    static CWorkspace workspace;
    return workspace;
}

int CWorkspace::GetInt(const QString& name, int defaultValue) const
{
    return static_cast<int>(GetProfileInt(m_section, name, defaultValue));
}

bool CWorkspace::WriteInt(const QString& name, int value)
{
    return WriteProfileInt(m_section, name, value);
}

QByteArray CWorkspace::GetBinary(const QString& name) const
{
    return GetProfileBinary(m_section, name).value_or(QByteArray());
}

bool CWorkspace::WriteBinary(const QString& name, const QByteArray& bytes)
{
    return WriteProfileBinary(m_section, name, bytes);
}

bool CWorkspace::SaveState(const QMainWindow& frame)
{
    return WriteBinary(kGeometryValue, frame.saveGeometry()) &&
           WriteBinary(kStateValue, frame.saveState(kLayoutVersion));
}

bool CWorkspace::LoadState(QMainWindow& frame)
{
    const QByteArray geometry = GetBinary(kGeometryValue);
    const QByteArray state = GetBinary(kStateValue);
    // Both values are needed, and a value that is missing reads back empty through GetBinary.
    if (geometry.isEmpty() || state.isEmpty())
        return false;
    const bool placed = frame.restoreGeometry(geometry);
    // The geometry is restored even when the layout is then refused, and either failure gives
    // false.
    return frame.restoreState(state, kLayoutVersion) && placed;
}
