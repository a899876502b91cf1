#pragma once
// A small world for tests: an empty field with the hill and the well where a
// test puts them, a virtual reseed clock and no drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/settings_keys.h"
#include "world/ui_hooks.h"
#include "world/velbor.h"

class World_Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        World = std::make_unique<TAnt_Hill>();
        auto counter = std::make_shared<uint64_t>(1);
        TReseed_Clock clock = [counter] { return static_cast<uint32_t>(*counter += 1000003u); };
        Run_State.emplace(TRun_Owner::TParts{World.get(), nullptr, nullptr, {}, std::move(clock)});
        Rand_Seed = 0;
    }

    void TearDown() override { Run_State.reset(); }

    // An empty field: no grid marks, no items, hill at (400, 320) size 100,
    // well in the corner cell (32, 32).
    void Empty_Field() {
        std::memset(Hill->Grid, cell_empty, sizeof Hill->Grid);
        Hill->Cur_Hill_x = 400;
        Hill->Cur_Hill_y = 320;
        Hill->Cur_Hill_Size = 100;
        Hill->Well_x = 32;
        Hill->Well_y = 32;
        Hill->Selected_Ant = -1;
    }

    // Default settings as the settings file gives them.
    void Default_Settings() {
        for (const TSetting_Key& k : Setting_Keys())
            Hill->*k.Field = k.Default;
    }

    int32_t Add_Wood(int32_t x, int32_t y, uint8_t state = state_lying) {
        Hill->Woods.push_back({x, y, state});
        ++Hill->Wood_Count;
        if (state == state_lying) ++Hill->Free_Woods;
        Hill->Index_Items();
        return Hill->Wood_Count - 1;
    }

    int32_t Add_Egg(int32_t x, int32_t y, uint8_t state = state_lying) {
        Hill->Field_Eggs.push_back({x, y, state});
        ++Hill->Egg_Count;
        Hill->Index_Items();
        return Hill->Egg_Count - 1;
    }

    // A worker made the way Start makes one, then placed and turned as asked.
    TTolvek& Add_Worker(double x, double y, double direction = 0) {
        auto ant = std::make_shared<TTolvek>();
        ant->Pos_x = x;
        ant->Pos_y = y;
        ant->Direction = direction;
        Array_Ants.push_back(ant);
        ++Hill->Ant_Count;
        ++Hill->Live_Ants;
        return *ant;
    }

    std::unique_ptr<TAnt_Hill> World;
    // Installs the world, no drawing, no hooks and the virtual clock; a test
    // may change any of them, and all come back when it ends.
    std::optional<TRun_Owner> Run_State;
};
