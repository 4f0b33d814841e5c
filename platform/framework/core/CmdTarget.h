#pragma once
// Command routing by numeric id (menu items, toolbar buttons, accelerators and sent commands
// all carry the command id from the resources).
//
// A CCmdTarget keeps handlers per id or id range, in the order added (the first match
// answers):
//
//     AddCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
//     AddCommandRange(ID_LOOK_FIRST, ID_LOOK_LAST, [this](UINT id) { OnApplicationLook(id); });
//     AddUpdateHandler(ID_FILE_SAVE, [this](CCmdUI* ui) { ui->Enable(m_bModified); });
//
// Routing: OnCmdMsg walks CommandRoute() in order until a target answers; in the route the
// target itself stands for its own handlers, any other target for its own route. A frame
// gives the active client window first, then itself, then the application object:
//
//     std::vector<CCmdTarget*> CMainFrame::CommandRoute() { return {m_pClient, this, &theApp}; }
//
// A target that must answer differently for a while (a view that disables everything while
// its worker runs) overrides OnCmdMsg itself.
//
// State: UpdateCmdUI asks the route's update handlers; when none answers, the command is
// enabled exactly when some target on the route handles it. ExecuteCommand checks that
// state again just before running, so a command that became disabled since a menu or
// toolbar was drawn does not run, whether it comes from a menu, an accelerator or a send.

#include "platform/wintypes/WinTypes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What an update handler sets; fields it leaves alone stay nullopt.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, 1 checked, 2 indeterminate.
    void SetCheck(int check = 1) { m_check = check; }
    // Shown as a radio mark when the action is in an exclusive QActionGroup.
    void SetRadio(bool on = true) { m_check = on ? 1 : 0; }
    void SetText(const QString& text) { m_text = text; }

    UINT m_nID;
    std::optional<bool> m_enabled;
    std::optional<int> m_check;
    std::optional<QString> m_text;
};

enum class CmdCode {
    Command,      // run the handler
    UpdateUI,     // run the update handler into the CCmdUI
    HasHandler,   // only tell whether a command handler exists
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    void AddCommand(UINT id, std::function<void()> handler);
    void AddCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler);
    void AddUpdateHandler(UINT id, std::function<void(CCmdUI*)> handler);
    void AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

    // True when something on the route answered.
    virtual bool OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui);
    // The targets asked in turn; null entries are skipped. The default is this target alone.
    virtual std::vector<CCmdTarget*> CommandRoute() { return {this}; }

protected:
    // This target's own handlers only.
    bool DispatchOwn(UINT id, CmdCode code, CCmdUI* ui);

private:
    struct Command {
        UINT first, last;
        std::function<void(UINT)> handler;
    };
    struct Update {
        UINT first, last;
        std::function<void(CCmdUI*)> handler;
    };
    std::vector<Command> m_commands;
    std::vector<Update> m_updates;
};

// The state of `id` along the route that starts at `root`, with m_enabled always set.
CCmdUI UpdateCmdUI(CCmdTarget* root, UINT id);
// Runs the command when its state along the route is enabled; true when it ran.
bool ExecuteCommand(CCmdTarget* root, UINT id);
