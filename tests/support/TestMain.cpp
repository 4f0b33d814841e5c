// Entry point of every test program. Each process points the program's configuration, data
// and temporary folders at a private temporary folder, so tests never touch the user's files
// and tests running side by side never share a settings store. SANE gets a private
// configuration too (see SaneTestBackend.h).
#include "platform/framework/core/TimeZoneSetUp.h"
#include "support/TempDir.h"
#include "support/TestWatchdog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <cstdlib>
#include <fstream>

#ifdef LUMRIX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QCoreApplication;
#endif

// SANE's test backend keeps a few allocations to the end of the process, and SANE unloads it
// (and the program unloads SANE) when the last user closes. Kept mapped, the leak checker can
// still see where such memory belongs instead of reporting it as lost in an unknown module.
void KeepSaneMapped()
{
    dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
    dlopen(LUMRIX_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
}

int main(int argc, char** argv)
{
    SetUpTimeZone();
    lxtest::TempDir home;
    const auto config = home / "config";
    const auto data = home / "data";
    const auto tmp = home / "tmp";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(tmp);
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_all);
    setenv("LUMRIX_CONFIG_DIR", (config / "Lumrix Viewer").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    // SANE sees only its test backend, which needs no scanner.
    const auto sane = home / "sane";
    std::filesystem::create_directories(sane);
    std::ofstream(sane / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
    KeepSaneMapped();
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    lxtest::TestWatchdog::InstallFromEnvironment();
    return RUN_ALL_TESTS();
}
