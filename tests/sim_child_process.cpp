// TChild_Process::Start: a helper that cannot be started is refused with the system's reason;
// one that starts reports its own exit status through Finish.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sim/platform/child_process.h"

namespace {

struct TStart_Case {
    const char* Name;
    std::vector<std::string> Argv;
    bool Started;
    std::string Message; // the refusal's line when not started
    int Exit_Status;     // what Finish returns when started
};

class Child_Process_Start : public testing::TestWithParam<TStart_Case> {};

TEST_P(Child_Process_Start, RefusesWithTheReasonOrRunsTheHelper) {
    const TStart_Case& c = GetParam();
    TChild_Process child;
    const TResult started = child.Start(c.Argv);
    ASSERT_EQ(bool(started), c.Started) << started.Message();
    if (!c.Started) {
        EXPECT_EQ(started.Kind(), TFailure_Kind::Usage);
        EXPECT_EQ(started.Message(), c.Message);
        EXPECT_EQ(child.Finish(), -1); // nothing to wait for
        return;
    }
    EXPECT_EQ(child.Finish(), c.Exit_Status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Child_Process_Start,
    testing::Values(
        TStart_Case{"missing", {"/nonexistent/velbor-helper"}, false, std::strerror(ENOENT), 0},
        TStart_Case{"not_on_path", {"velbor-no-such-helper"}, false, std::strerror(ENOENT), 0},
        TStart_Case{"exits_0", {"true"}, true, "", 0},
        TStart_Case{"exits_1", {"sh", "-c", "exit 1"}, true, "", 1}),
    [](const testing::TestParamInfo<TStart_Case>& info) { return std::string(info.param.Name); });

} // namespace
