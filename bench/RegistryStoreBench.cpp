// Reading a settings store of many sibling keys in random order, as the program does at every
// start: the file read and parsed into the hive, for 50,000, 100,000 and 200,000 keys. The peer
// is Qt's QSettings reading an .ini file with as many groups, each with its one value.
//
//   bench_registry_store [KEYS...]      key counts (default 50000 100000 200000)
#include "platform/registry/RegistryStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<int> ShuffledNumbers(int count)
{
    std::vector<int> numbers(std::size_t(count), 0);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(48));
    return numbers;
}

void WriteStore(const QString& folder, const std::vector<int>& numbers)
{
    std::ofstream out(QFile::encodeName(folder + QStringLiteral("/HKEY_CURRENT_USER.reg")).constData());
    out << "Windows Registry Editor Version 5.00\n";
    for (int n : numbers)
        out << "\n[HKEY_CURRENT_USER\\Software\\Lumrix Viewer\\Keys\\Entry " << n << "]\n\"Value\"=dword:" << std::hex
            << n << std::dec << '\n';
}

void WriteIni(const QString& path, const std::vector<int>& numbers)
{
    std::ofstream out(QFile::encodeName(path).constData());
    for (int n : numbers)
        out << "[Entry" << n << "]\nValue=" << n << "\n\n";
}

// Seconds until the first value of a store nobody read yet is known.
double ReadStore(const std::vector<int>& numbers)
{
    QTemporaryDir folder;
    WriteStore(folder.path(), numbers);
    qputenv("LUMRIX_CONFIG_DIR", QFile::encodeName(folder.path()));
    const auto start = Clock::now();
    const auto value = RegistryStore::QueryValue(RegHive::CurrentUser, QStringLiteral("Software\\Lumrix Viewer\\Keys\\Entry 0"),
                                                 QStringLiteral("Value"));
    const double seconds = Seconds(start);
    if (!value)
        std::fprintf(stderr, "the store's first key was not read\n");
    return seconds;
}

double ReadIni(const std::vector<int>& numbers)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    WriteIni(path, numbers);
    const auto start = Clock::now();
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("Entry0/Value"));
    const double seconds = Seconds(start);
    if (!value.isValid())
        std::fprintf(stderr, "the .ini file's first group was not read\n");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {50000, 100000, 200000};
    std::printf("%8s  %12s  %12s  %6s\n", "keys", "store s", "QSettings s", "ratio");
    for (int count : counts) {
        const std::vector<int> numbers = ShuffledNumbers(count);
        const double store = ReadStore(numbers);
        const double peer = ReadIni(numbers);
        std::printf("%8d  %12.3f  %12.3f  %6.2f\n", count, store, peer, store / peer);
    }
    return 0;
}
