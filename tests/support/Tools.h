#pragma once
// Programs the tests call out to (ImageMagick, libwmf, poppler, openssl, ...). scripts/deps
// installs every one of them, so a missing or broken program is a failure of the machine that
// the test reports, never a reason to skip the test.

#include <gtest/gtest.h>

#include <string>

namespace lxtest {

// Success when `program` is an executable on the PATH; otherwise a failure that names the
// Debian package that brings it.
testing::AssertionResult ToolInstalled(const std::string& program, const std::string& package);

// Runs a shell command; success when it exits with status 0, otherwise a failure that shows
// the command, its status and what it wrote to its standard error.
testing::AssertionResult RunsCleanly(const std::string& command);

} // namespace lxtest
