#pragma once
// The pass-through SANE library (tests/platform/scanner/passthrough) in place of libsane.so.1
// while a PassThroughSane lives, set up through the environment it reads, logging every call
// into "sane-calls.log" in a folder the test gives. A test program that uses it gets the
// library's path as LUMRIX_SANE_PASSTHROUGH. SaneCallLog reads the log.

#include "platform/scanner/core/SaneLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lxtest {

// The calls the pass-through library logged into `log`.
class SaneCallLog {
public:
    explicit SaneCallLog(std::filesystem::path file) : log(std::move(file)) {}

    // Each call so far ("sane_open", "sane_open-returned") with the thread that made it.
    std::vector<std::pair<std::string, long>> Calls() const
    {
        std::vector<std::pair<std::string, long>> calls;
        std::ifstream in(log);
        std::string call;
        long thread = 0;
        while (in >> call >> thread)
            calls.emplace_back(call, thread);
        return calls;
    }
    bool Called(const std::string& name) const
    {
        for (const auto& [call, thread] : Calls())
            if (call == name)
                return true;
        return false;
    }
    // The calls of sane_cancel that `thread` made while no read ran.
    int CancelsOutsideARead(long thread) const
    {
        int reading = 0;
        int outside = 0;
        for (const auto& [call, caller] : Calls()) {
            reading += call == "sane_read" ? 1 : call == "sane_read-returned" ? -1 : 0;
            outside += call == "sane_cancel" && caller == thread && reading == 0;
        }
        return outside;
    }
    // Calls that came while another one ran, sane_cancel aside (SANE takes it at any time).
    std::vector<std::string> Overlapping() const
    {
        std::vector<std::string> overlapping;
        int running = 0;
        for (const auto& [call, thread] : Calls()) {
            if (call.starts_with("sane_cancel"))
                continue;
            if (call.ends_with("-returned"))
                --running;
            else if (running++ > 0)
                overlapping.push_back(call);
        }
        return overlapping;
    }

    const std::filesystem::path log;
};

class PassThroughSane : public SaneCallLog {
public:
    PassThroughSane(const std::filesystem::path& folder, const std::map<std::string, std::string>& settings)
        : SaneCallLog(folder / "sane-calls.log"), m_settings(settings)
    {
        m_settings["LUMRIX_SANE_LOG"] = log.string();
        for (const auto& [name, value] : m_settings)
            setenv(name.c_str(), value.c_str(), 1);
        EXPECT_TRUE(CSaneLibrary::SetLibraryName(LUMRIX_SANE_PASSTHROUGH)) << "SANE still in use from before";
    }
    ~PassThroughSane()
    {
        EXPECT_TRUE(CSaneLibrary::SetLibraryName("libsane.so.1")) << "SANE still in use at the test's end";
        for (const auto& [name, value] : m_settings)
            unsetenv(name.c_str());
    }
    PassThroughSane(const PassThroughSane&) = delete;
    PassThroughSane& operator=(const PassThroughSane&) = delete;

private:
    std::map<std::string, std::string> m_settings;
};

}   // namespace lxtest
