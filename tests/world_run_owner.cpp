// The owner of a run's process-wide state: what it installs, what it saves,
// and what comes back when owners end in any order.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/ui_hooks.h"
#include "world/velbor.h"

namespace {
// One owner's parts, each told apart by the owner's number.
struct TOwner_Parts {
    TAnt_Hill World;
    TDXDraw Draw;
    TDXImageList Sprites;
};

struct TOrder_Case {
    const char* Name;
    // "+A" makes owner A, "-A" ends it.
    std::vector<std::string> Steps;
    // Whose state is installed after each step: an owner's letter, or '0' for
    // the state outside every owner.
    std::string Installed;
};

class Run_Owner_Order : public ::testing::TestWithParam<TOrder_Case> {
  protected:
    static constexpr uint32_t Outer_Clock = 99;

    void SetUp() override {
        Set_Reseed_Clock([] { return Outer_Clock; });
        Ui_Hooks.Wood_Scanning = [] { return false; };
        Hill = &Outer_World;
        Array_Ants = {std::shared_ptr<TTolvek>()};
    }

    void TearDown() override {
        for (auto& o : Owners)
            o.reset();
        Hill = nullptr;
        Array_Ants.clear();
        Ui_Hooks = {};
        Set_Reseed_Clock({});
    }

    void Make(int k) {
        TOwner_Parts& p = Parts[k];
        TRun_Owner::TParts parts{&p.World, &p.Draw, &p.Sprites, {}, {}};
        parts.Hooks.Pump_Messages = [this, k] { Pumped = k; };
        parts.Clock = [k] { return static_cast<uint32_t>(k + 1); };
        Owners[k].emplace(std::move(parts));
        // A worker of this run, to see that the owner's workers come back with it.
        Array_Ants.push_back(std::make_shared<TTolvek>());
        Array_Ants.back()->Target_x = k;
    }

    // Fails unless every global holds owner k's part (k < 0: the outer state).
    void Expect_Installed(int k, const std::string& where) {
        SCOPED_TRACE(where);
        Reseed();
        if (k < 0) {
            EXPECT_EQ(Hill, &Outer_World);
            EXPECT_EQ(DXDraw1, nullptr);
            EXPECT_EQ(DXImageList1, nullptr);
            ASSERT_EQ(Array_Ants.size(), 1u);
            EXPECT_EQ(Array_Ants[0], nullptr);
            EXPECT_FALSE(Wood_Scanning_Checked());
            EXPECT_EQ(Rand_Seed, Outer_Clock);
            return;
        }
        EXPECT_EQ(Hill, &Parts[k].World);
        EXPECT_EQ(DXDraw1, &Parts[k].Draw);
        EXPECT_EQ(DXImageList1, &Parts[k].Sprites);
        ASSERT_EQ(Array_Ants.size(), 1u);
        EXPECT_EQ(Array_Ants[0]->Target_x, k);
        EXPECT_TRUE(Wood_Scanning_Checked());
        Pumped = -1;
        Pump_Messages();
        EXPECT_EQ(Pumped, k);
        EXPECT_EQ(Rand_Seed, static_cast<uint32_t>(k + 1));
    }

    TAnt_Hill Outer_World;
    std::array<TOwner_Parts, 3> Parts;
    std::array<std::optional<TRun_Owner>, 3> Owners;
    int Pumped = -1;
};

TEST_P(Run_Owner_Order, EachStepLeavesTheRightStateInstalled) {
    const TOrder_Case& c = GetParam();
    ASSERT_EQ(c.Steps.size(), c.Installed.size());
    for (size_t i = 0; i < c.Steps.size(); ++i) {
        const std::string& step = c.Steps[i];
        const int k = step[1] - 'A';
        const uint64_t run = Run_Number;
        if (step[0] == '+') {
            Make(k);
            EXPECT_NE(Run_Number, run) << "making " << step << " abandons the run under way";
        } else {
            const bool current = Owners[k]->Current();
            Owners[k].reset();
            // Only the installed run is abandoned; a run below it was abandoned already.
            EXPECT_EQ(Run_Number != run, current) << step;
        }
        Expect_Installed(c.Installed[i] == '0' ? -1 : c.Installed[i] - 'A', "after " + step);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Run_Owner_Order,
    ::testing::Values(
        TOrder_Case{"One", {"+A", "-A"}, "A0"},
        TOrder_Case{"NestedEndInReverse", {"+A", "+B", "-B", "-A"}, "ABA0"},
        TOrder_Case{"EarlierEndsFirst", {"+A", "+B", "-A", "-B"}, "ABB0"},
        TOrder_Case{"MiddleEndsFirst", {"+A", "+B", "+C", "-B", "-C", "-A"}, "ABCCA0"},
        TOrder_Case{"BottomEndsFirst", {"+A", "+B", "+C", "-A", "-C", "-B"}, "ABCCB0"},
        TOrder_Case{"NewOwnerOverAnEndedOne", {"+A", "+B", "-A", "+C", "-B", "-C"}, "ABBCC0"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Run_Owner, NoClockKeepsTheClockInPlaceAndAClockSetDuringTheRunIsUndone) {
    Set_Reseed_Clock([] { return 5u; });
    TAnt_Hill world;
    {
        TRun_Owner owner({&world, nullptr, nullptr, {}, {}});
        Reseed();
        EXPECT_EQ(Rand_Seed, 5u);
        Set_Reseed_Clock([] { return 6u; });
    }
    Reseed();
    EXPECT_EQ(Rand_Seed, 5u);
    Set_Reseed_Clock({});
}

TEST(Run_Owner, WorkersHeldByAnUnwindingTickOutliveTheOwner) {
    TAnt_Hill world;
    std::shared_ptr<TTolvek> held;
    std::weak_ptr<TTolvek> other;
    {
        TRun_Owner owner({&world, nullptr, nullptr, {}, {}});
        Array_Ants = {std::make_shared<TTolvek>(), std::make_shared<TTolvek>()};
        held = Array_Ants[0];
        other = Array_Ants[1];
    }
    EXPECT_TRUE(Array_Ants.empty());
    EXPECT_TRUE(other.expired());
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(Hill, nullptr);
}
} // namespace
