// Which sources scan until they run empty: a flatbed or a film unit gives one page, whatever
// a backend calls it; every other source is a feeder of some kind.
#include "platform/scanner/core/SaneDevice.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

struct SourceCase {
    const char* name;
    const char* source;
    bool feeder;
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SourceKind : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceKind, FeederUnlessABedOrFilmUnit)
{
    EXPECT_EQ(CSaneDevice::IsFeeder(GetParam().source), GetParam().feeder) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Names, SourceKind,
                         testing::Values(SourceCase{"Flatbed", "Flatbed", false}, SourceCase{"Normal", "Normal", false},
                                         SourceCase{"TransparencyAdapter", "Transparency Adapter", false},
                                         SourceCase{"NegativeFilm", "Negative Film", false}, SourceCase{"Xpa", "XPA", false},
                                         SourceCase{"DocumentTable", "Document Table", false},
                                         SourceCase{"NoSourceOption", "", false}, SourceCase{"Adf", "ADF", true},
                                         SourceCase{"AdfDuplex", "ADF Duplex", true},
                                         SourceCase{"DocumentTray", "Document Tray", true},
                                         SourceCase{"SheetStack", "Sheet Stack", true},
                                         SourceCase{"LeftAligned", "Automatic Document Feeder(left aligned)", true}),
                         lxtest::PrintedName());

}   // namespace
