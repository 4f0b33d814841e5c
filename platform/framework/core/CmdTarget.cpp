/*
 * Keeps command and update handlers as id ranges in the order added, and dispatches them along a
 * route. OnCmdMsg asks each target of CommandRoute in turn, using DispatchOwn for itself and the
 * other target's OnCmdMsg otherwise. UpdateCmdUI and ExecuteCommand build on this, so a command
 * runs only when its state along the route is enabled.
 */
#include "platform/framework/core/CmdTarget.h"

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler)
{
    m_commands.push_back({id, id, [h = std::move(handler)](UINT) { h(); }});
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CCmdTarget::AddUpdateHandler(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_updates.push_back({id, id, std::move(handler)});
}

void CCmdTarget::AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

bool CCmdTarget::DispatchOwn(UINT id, CmdCode code, CCmdUI* ui)
{
    if (code == CmdCode::UpdateUI) {
        for (const Update& u : m_updates) {
            if (id >= u.first && id <= u.last) {
                u.handler(ui);
                return true;
            }
        }
        return false;
    }
    for (const Command& c : m_commands) {
        if (id >= c.first && id <= c.last) {
            // HasHandler matches the same list as Command, but only Command runs the handler.
            if (code == CmdCode::Command)
                c.handler(id);
            return true;
        }
    }
    return false;
}

bool CCmdTarget::OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui)
{
    for (CCmdTarget* target : CommandRoute()) {
        if (!target)
            continue;
        if (target == this ? DispatchOwn(id, code, ui) : target->OnCmdMsg(id, code, ui))
            return true;
    }
    return false;
}

CCmdUI UpdateCmdUI(CCmdTarget* root, UINT id)
{
    CCmdUI ui(id);
    const bool updated = root && root->OnCmdMsg(id, CmdCode::UpdateUI, &ui);
    // An update handler that set m_enabled wins; otherwise an update handler that answered, or a
    // command handler found on the route, enables the command.
    if (!ui.m_enabled)
        ui.Enable(updated || (root && root->OnCmdMsg(id, CmdCode::HasHandler, nullptr)));
    return ui;
}

bool ExecuteCommand(CCmdTarget* root, UINT id)
{
    // A null root leaves m_enabled false, so root is not dereferenced below.
    if (!*UpdateCmdUI(root, id).m_enabled)
        return false;
    return root->OnCmdMsg(id, CmdCode::Command, nullptr);
}
