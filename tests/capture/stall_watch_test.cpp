// Two seconds without a frame restart the stream; when the restarted stream sends nothing either,
// the camera counts as removed. A stream's first frame may take ten seconds.
#include <gtest/gtest.h>

#include <vector>

#include "capture/stall_watch.h"

namespace zp {
namespace {

// One call to Check: the time in seconds since Reset, the frame counter at that moment, whether
// the program still holds a frame, and the verdict expected.
struct Check {
    double now;
    uint64_t frames;
    bool busy;
    StallVerdict expected;
};

struct StallCase {
    const char* name;
    std::vector<Check> checks;  // after Reset at time 0
};

// Traced with Reset at 0: frames stop at 30 after 1.0, so RestartStream comes at 3.0, two seconds
// after the count last rose; the restarted stream then gets the ten-second first-frame allowance,
// so Removed comes at 13.0. While busy is reported the clock is held: the count last rose at 1.0,
// yet the restart waits until 7.0, two seconds after the last busy check at 5.0.
TEST(StallWatch, RestartsOnceThenCountsTheCameraAsRemoved) {
    using V = StallVerdict;
    const StallCase cases[] = {
        {"frames keep coming", {{1.0, 30, false, V::None}, {2.5, 75, false, V::None}, {4.0, 120, false, V::None}}},
        {"a slow first frame", {{2.0, 0, false, V::None}, {9.9, 0, false, V::None}, {10.5, 3, false, V::None},
                                {12.4, 3, false, V::None}, {12.5, 3, false, V::RestartStream}}},
        {"silent from the start", {{9.9, 0, false, V::None}, {10.0, 0, false, V::RestartStream},
                                   {19.9, 0, false, V::None}, {20.0, 0, false, V::Removed}}},
        {"silent after some frames, the restart brings nothing",
         {{1.0, 30, false, V::None}, {2.9, 30, false, V::None}, {3.0, 30, false, V::RestartStream},
          {12.9, 30, false, V::None}, {13.0, 30, false, V::Removed}}},
        {"the restart brings frames back",
         {{1.0, 30, false, V::None}, {3.0, 30, false, V::RestartStream}, {3.5, 35, false, V::None},
          {5.4, 35, false, V::None}, {5.5, 35, false, V::RestartStream}}},
        {"a frame held by the program is no stall",
         {{1.0, 30, true, V::None}, {5.0, 30, true, V::None}, {6.9, 30, false, V::None},
          {7.0, 30, false, V::RestartStream}}},
    };
    for (const StallCase& c : cases) {
        // A fresh watch for each case, so no case inherits another's restart state.
        StallWatch watch;
        watch.Reset(0.0);
        for (const Check& k : c.checks) {
            EXPECT_EQ(watch.Check(k.frames, k.busy, k.now), k.expected) << c.name << " at " << k.now;
        }
    }
}

}  // namespace
}  // namespace zp
