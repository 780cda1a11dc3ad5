// Which phases are busy, and which switches the user may ask for.
#include <gtest/gtest.h>

#include "tests/app/app_harness.h"

namespace zp::testing {
namespace {

// One row per case: the mode and step to force, and whether IsBusy must report busy.
struct BusyCase {
    int32_t mode;
    int32_t step;
    bool busy;
};

class BusyRules : public AppHarness, public ::testing::WithParamInterface<BusyCase> {};

// StartApp is enough here; ForceMode sets the mode and step directly, so no workflow runs.
TEST_P(BusyRules, FollowsModeAndStep) {
    ASSERT_TRUE(StartApp());
    const BusyCase c = GetParam();
    ForceMode(c.mode, c.step);
    EXPECT_EQ(app_->IsBusy(), c.busy) << "mode " << c.mode << " step " << c.step;
}

// Traced rows: modes 0 to 2 are busy and 3 and 4 are not. In mode 5 only step 1 is free. In mode 6
// steps 1, 5 and 8 are free while 0, 2 and 7 are busy. Mode 7 at step 1 is busy, and mode 8 at
// step 0 is free.
INSTANTIATE_TEST_SUITE_P(
    AllPhases, BusyRules,
    ::testing::Values(BusyCase{0, 0, true}, BusyCase{1, 0, true}, BusyCase{2, 0, true},
                      BusyCase{3, 0, false}, BusyCase{4, 0, false},
                      BusyCase{5, 1, false}, BusyCase{5, 2, true}, BusyCase{5, 7, true},
                      BusyCase{6, 0, true}, BusyCase{6, 1, false}, BusyCase{6, 2, true},
                      BusyCase{6, 5, false}, BusyCase{6, 7, true}, BusyCase{6, 8, false},
                      BusyCase{7, 1, true}, BusyCase{8, 0, false}));

struct EnterCase {
    int32_t mode;
    int32_t step;
    int32_t aligned;
    int32_t gainFound;
    int32_t storedGrade;
    int32_t target;
    bool allowed;
};

class MayEnterRules : public AppHarness, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(MayEnterRules, FollowsReadinessAlignmentAndGain) {
    const EnterCase c = GetParam();
    // The grade is stored before start, so the record the app loads holds it; the mode, step and
    // both flags are then taken from the row.
    StoreAlignmentGrade(c.storedGrade);
    ASSERT_TRUE(StartApp());
    ForceMode(c.mode, c.step);
    app_->Modes().aligned = c.aligned;
    app_->Modes().gainFound = c.gainFound;
    EXPECT_EQ(app_->CanEnterMode(c.target), c.allowed)
        << "mode " << c.mode << " target " << c.target;
}

// Besides the comments in the table, the last row shows tracking may be entered from auto
// alignment at its free step 1.
INSTANTIATE_TEST_SUITE_P(
    Targets, MayEnterRules,
    ::testing::Values(
        // Busy refuses everything.
        EnterCase{7, 1, 1, 1, 4, 4, false}, EnterCase{5, 3, 1, 1, 4, 6, false},
        EnterCase{2, 0, 1, 1, 4, 5, false},
        // Ready: 4, 5, 6 always; other values never.
        EnterCase{3, 0, 0, 0, 0, 4, true}, EnterCase{4, 0, 0, 0, 0, 5, true},
        EnterCase{8, 0, 0, 0, 0, 6, true}, EnterCase{4, 0, 1, 1, 4, 3, false},
        EnterCase{4, 0, 1, 1, 4, 11, false}, EnterCase{4, 0, 1, 1, 4, 9, false},
        // 7: aligned, or a stored grade of Coarse or Good.
        EnterCase{4, 0, 1, 0, 0, 7, true}, EnterCase{4, 0, 0, 0, 3, 7, true},
        EnterCase{4, 0, 0, 0, 4, 7, true}, EnterCase{4, 0, 0, 0, 2, 7, false},
        EnterCase{8, 0, 1, 1, 4, 7, true},
        // 8: gain found, and not already tracking.
        EnterCase{4, 0, 1, 1, 4, 8, true}, EnterCase{4, 0, 1, 0, 4, 8, false},
        EnterCase{8, 0, 1, 1, 4, 8, false}, EnterCase{5, 1, 1, 1, 4, 8, true}));

}  // namespace
}  // namespace zp::testing
