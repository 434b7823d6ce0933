#pragma once
// The workspace screen's tests start alike: device files in a directory of their own, the stub
// workspace with a store that has started over it, and the screen shown and active at 1400x900
// with the sidebar 260 wide.
//
//     void initTestCase() { m_fx.installDevice(); }
//     void init() { QVERIFY(m_fx.open([](HttpStub& stub) { stub.on(...); })); }
//     void cleanup() { m_fx.close(); }

#include "app_controllers.h"
#include "shell/workspace_screen.h"
#include "sidebar_width_controller.h"
#include "support/stub_workspace.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace ostrel::test {

class ScreenFixture
{
public:
    // Points the device stores at this fixture's directory; once per test executable.
    void installDevice()
    {
        qputenv("OSTREL_DEVICE_DIR", m_deviceDir.path().toUtf8());
        installDeviceStores();
    }

    // Starts the store (after `routes` has added a test's own answers) and shows the screen; false
    // when the store did not start or the screen did not become active.
    bool open(const std::function<void(HttpStub&)>& routes = {})
    {
        appSidebarWidth().setWidth(260);
        m_workspace = std::make_unique<StubWorkspace>();
        if (routes)
            routes(m_workspace->stub);
        if (!m_workspace->start())
            return false;
        m_screen = std::make_unique<WorkspaceScreen>(m_workspace->state.get());
        m_screen->resize(1400, 900);
        m_screen->show();
        return QTest::qWaitForWindowActive(m_screen.get());
    }

    // The screen goes before the store it shows, the store before the stub it talks to.
    void close()
    {
        m_screen.reset();
        m_workspace.reset();
    }

    [[nodiscard]] WorkspaceScreen* screen() const { return m_screen.get(); }
    [[nodiscard]] AppState* state() const { return m_workspace->state.get(); }
    [[nodiscard]] HttpStub& stub() const { return m_workspace->stub; }
    [[nodiscard]] QString devicePath(const QString& name) const { return m_deviceDir.filePath(name); }

private:
    QTemporaryDir m_deviceDir;
    std::unique_ptr<StubWorkspace> m_workspace;
    std::unique_ptr<WorkspaceScreen> m_screen;
};

} // namespace ostrel::test
