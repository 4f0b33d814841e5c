// What the folder tree costs while another program writes in a folder it shows: a tree of the
// Browse pane, headless on the offscreen platform, shows a folder of 60 subfolders and 40 files
// in which a shell loop makes and removes a file and a folder as fast as it can. Prints the
// processor time of the interface thread and of the whole process, as a share of one core.
//
//   bench_folder_tree [SECONDS]     default 5
#include "browser/ShellTree.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Sleeps in the event loop between events, as the program does when idle.
void RunEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path shown = fs::temp_directory_path() / ("lumrix-tree-bench-" + std::to_string(getpid()));
    for (int i = 0; i < 60; ++i)
        fs::create_directories(shown / ("folder " + std::to_string(i)));
    for (int i = 0; i < 40; ++i)
        std::ofstream(shown / ("file " + std::to_string(i) + ".jpg")) << "x";

    CShellTree tree(nullptr);
    tree.resize(300, 600);
    tree.show();
    tree.SelectPath(QString::fromStdString(shown.string()));
    tree.expand(tree.GetSelectedItem());
    RunEventsFor(std::chrono::milliseconds(500));

    QProcess writer;
    writer.setWorkingDirectory(QString::fromStdString(shown.string()));
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("while :; do : > written; mkdir made; rm written; rmdir made; done")});
    writer.waitForStarted();
    const double thread0 = ThreadCpuSeconds(), process0 = ProcessCpuSeconds();
    RunEventsFor(std::chrono::seconds(seconds));
    const double thread = ThreadCpuSeconds() - thread0, process = ProcessCpuSeconds() - process0;
    writer.kill();
    writer.waitForFinished();
    std::printf("interface thread %.1f %% of a core, whole process %.1f %% of a core, over %d s\n",
                100.0 * thread / seconds, 100.0 * process / seconds, seconds);
    // The loop's last mkdir or rm may still be running.
    RunEventsFor(std::chrono::milliseconds(200));
    std::error_code ignored;
    fs::remove_all(shown, ignored);
    return 0;
}
