/*
 * Assertion helpers for tests that run other programs: one looks for an executable in each PATH
 * folder, and the other runs a shell command with its standard error sent to a temporary file that
 * a failure then shows.
 */
#include "support/Tools.h"

#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace lxtest {

testing::AssertionResult ToolInstalled(const std::string& program, const std::string& package)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Empty PATH entries are skipped rather than taken as the current folder, and an unset
        // PATH finds nothing.
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << program << " is not installed: it comes with Debian's package " << package
                                       << ", which scripts/deps installs";
}

testing::AssertionResult RunsCleanly(const std::string& command)
{
    TempDir dir;
    const auto errors = dir / "stderr";
    // The parentheses make the redirection cover the whole command, and the quotes keep a
    // temporary path with spaces in one piece.
    const std::string redirected = "(" + command + ") 2>'" + errors.string() + "'";
    const int status = std::system(redirected.c_str());
    if (status == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "`" << command << "` ended with status " << status << ":\n"
                                       << ReadFile(errors);
}

} // namespace lxtest
