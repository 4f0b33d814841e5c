/*
 * Checks how commands travel along a chain of targets. `CommandRoute` lists the targets to ask in
 * turn, and `UpdateCmdUI` and `ExecuteCommand` walk that list starting from the frame. `Node` logs
 * each command it runs as "name:id" into a log shared by the whole fixture, so a test can see
 * which target answered. The tests show four things: the first handler on the route wins; within
 * one target, the handler added first wins; update handlers set the enabled, check and text state;
 * and a target can override `OnCmdMsg` to answer every query itself. `ExecuteCommand` runs a
 * handler only if the state it asks for at that moment is enabled.
 */
#include "platform/framework/core/CmdTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A frame routes to its client, then itself, then the application, as the program's frames do.
struct Node : CCmdTarget {
    std::string name;
    std::vector<CCmdTarget*> route;
    // This pointer does not own the log. It points at a vector that must outlive the node.
    std::vector<std::string>* log;

    Node(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    // An empty route means the node asks only itself. The app and the client keep their routes
    // empty, so only the frame's route has more than one stop.
    std::vector<CCmdTarget*> CommandRoute() override { return route.empty() ? std::vector<CCmdTarget*>{this} : route; }
    // The lambda captures `this` and `id`, so the log entry names the node that actually ran the
    // command.
    void Handles(UINT id) { AddCommand(id, [this, id] { log->push_back(name + ":" + std::to_string(id)); }); }
};

struct Fixture {
    // The log is declared before the nodes, so it is built before them and destroyed after them,
    // and every `log` pointer stays valid for the nodes' lifetime.
    std::vector<std::string> log;
    Node app{"app", &log};
    Node frame{"frame", &log};
    Node client{"client", &log};
    // Only the frame gets a route, and every test dispatches to the frame. The client is therefore
    // asked first, then the frame itself, then the app.
    Fixture() { frame.route = {&client, &frame, &app}; }
};

TEST(CmdTargetTest, FirstTargetOnTheRouteRunsTheCommand)
{
    const struct {
        const char* label;
        bool client, frame, app;
        const char* ran;   // null: disabled, nothing runs
    } cases[] = {
        {"client first", true, true, true, "client:100"},
        {"frame before app", false, true, true, "frame:100"},
        {"app last", false, false, true, "app:100"},
        {"nobody", false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        if (c.client) f.client.Handles(100);
        if (c.frame) f.frame.Handles(100);
        if (c.app) f.app.Handles(100);
        // `m_enabled` is dereferenced, so `UpdateCmdUI` must fill it in even when no target
        // handles 100. In that case it must read false.
        EXPECT_EQ(*UpdateCmdUI(&f.frame, 100).m_enabled, c.ran != nullptr);
        EXPECT_EQ(ExecuteCommand(&f.frame, 100), c.ran != nullptr);
        // At most one entry is expected. When the client handles 100, the frame and the app are
        // never reached, even though they handle it too.
        EXPECT_EQ(f.log, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
    }
}

TEST(CmdTargetTest, RangesAndSingleIdsInTheOrderAdded)
{
    // Traces the four runs. For 200, only the range answers, giving 200. For 205, the single
    // handler was added before the range, giving 1205. For 207, the range was added before the
    // second single handler, giving 207, never 9999. For 210, the range's upper bound is
    // inclusive, giving 210. Ids 199 and 211 fall outside everything, so nothing runs and
    // `ExecuteCommand` returns false.
    Fixture f;
    std::vector<UINT> seen;
    f.frame.AddCommand(205, [&] { seen.push_back(1205); });
    f.frame.AddCommandRange(200, 210, [&](UINT id) { seen.push_back(id); });
    f.frame.AddCommand(207, [&] { seen.push_back(9999); });   // the range answers first
    const struct {
        UINT id;
        bool runs;
    } cases[] = {{199, false}, {200, true}, {205, true}, {207, true}, {210, true}, {211, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ExecuteCommand(&f.frame, c.id), c.runs) << c.id;
    EXPECT_EQ(seen, (std::vector<UINT>{200, 1205, 207, 210}));
}

TEST(CmdTargetTest, UpdateHandlersDecideTheStateAlongTheRoute)
{
    // The app handles 300 to 302, so any refusal below must come from an update handler and not
    // from a missing command handler.
    Fixture f;
    f.app.Handles(300);
    f.app.Handles(301);
    f.app.Handles(302);
    bool enable302 = false;
    f.client.AddUpdateHandler(300, [](CCmdUI* ui) { ui->Enable(false); });
    f.frame.AddUpdateHandler(300, [](CCmdUI* ui) { ui->Enable(true); });   // the client answers first
    f.frame.AddUpdateRange(301, 302, [&](CCmdUI* ui) {
        ui->SetCheck(ui->m_nID == 301 ? 1 : 0);
        if (ui->m_nID == 302)
            ui->Enable(enable302);
        ui->SetText(QStringLiteral("id %1").arg(ui->m_nID));
    });
    f.frame.AddUpdateHandler(303, [](CCmdUI* ui) { ui->SetCheck(1); });   // no command handler anywhere

    // For 300, the client's handler disables the command. The frame's handler would enable it, but
    // it is never asked, because the first answer on the route settles the state.
    const CCmdUI s300 = UpdateCmdUI(&f.frame, 300);
    // For 301, the range handler sets the check and the text but never calls `Enable`, and the
    // state still comes out enabled.
    const CCmdUI s301 = UpdateCmdUI(&f.frame, 301);
    const CCmdUI s302 = UpdateCmdUI(&f.frame, 302);
    EXPECT_FALSE(*s300.m_enabled);
    EXPECT_TRUE(*s301.m_enabled);
    EXPECT_EQ(s301.m_check, 1);
    EXPECT_EQ(s301.m_text, QStringLiteral("id 301"));
    EXPECT_FALSE(*s302.m_enabled);
    EXPECT_EQ(s302.m_check, 0);
    // Id 303 has an update handler but no command handler. It reports enabled, yet executing it
    // finds no one to run it and returns false.
    EXPECT_TRUE(*UpdateCmdUI(&f.frame, 303).m_enabled);
    EXPECT_FALSE(ExecuteCommand(&f.frame, 303));

    // The state is asked again when the command comes, not taken from the last drawing.
    EXPECT_FALSE(ExecuteCommand(&f.frame, 300));
    EXPECT_FALSE(ExecuteCommand(&f.frame, 302));
    // This flips the captured flag only after the first attempt, so the second
    // `ExecuteCommand(302)` succeeds because the update handler was run again. The log then holds
    // only "app:302": 300 stayed disabled and 303 had no handler.
    enable302 = true;
    EXPECT_TRUE(ExecuteCommand(&f.frame, 302));
    EXPECT_EQ(f.log, std::vector<std::string>{"app:302"});
}

// A target may answer every query itself, as a view does while its worker runs.
TEST(CmdTargetTest, OverriddenOnCmdMsgCanDisableEverything)
{
    // Stands in for a view that, while `busy`, answers every state query except the one for 32849
    // by disabling the command. Command execution and the exempt id fall through to the normal
    // lookup.
    struct BusyView : Node {
        using Node::Node;
        bool busy = true;
        bool OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui) override
        {
            // Only `UpdateUI` queries are intercepted. Because `ExecuteCommand` asks for the state
            // first, disabling it here is enough to stop the view's own handler for 400 from
            // running.
            if (busy && id != 32849 && code == CmdCode::UpdateUI) {
                ui->Enable(false);
                return true;
            }
            return Node::OnCmdMsg(id, code, ui);
        }
    };
    std::vector<std::string> log;
    Node app("app", &log);
    BusyView view("view", &log);
    Node frame("frame", &log);
    // This rebuilds the same route shape as `Fixture`, with the busy view in the client's place,
    // so a single query from the frame reaches the view first.
    frame.route = {&view, &frame, &app};
    view.Handles(400);
    app.Handles(32849);
    // The view handles 400 itself but refuses it while busy. Only the exempt id passes through to
    // the app.
    EXPECT_FALSE(ExecuteCommand(&frame, 400));
    EXPECT_TRUE(ExecuteCommand(&frame, 32849));
    view.busy = false;
    EXPECT_TRUE(ExecuteCommand(&frame, 400));
    // The log order shows that the exempt command ran during the busy phase and that 400 ran only
    // once `busy` was cleared.
    EXPECT_EQ(log, (std::vector<std::string>{"app:32849", "view:400"}));
}

} // namespace
