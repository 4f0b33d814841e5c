#pragma once
// Names a table's cases after how each case prints, so a test's name says which case it is.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lxtest {

// Every character a test name cannot hold becomes '_'.
struct PrintedName {
    template <class T>
    std::string operator()(const testing::TestParamInfo<T>& info) const
    {
        std::string name = testing::PrintToString(info.param);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace lxtest
