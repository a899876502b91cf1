/*
 * Compares the world's counts and item indexes with the lists they describe and returns a text for
 * the first mismatch found. The list sizes are compared first, because the later carried-code
 * checks use the counts as bounds for subscripts. It reads the globals Hill, Array_Ants and Queen
 * and changes none of them; Hill must be set, while Queen may be null.
 */
#include "world/invariants.h"

#include "ants/tolvek.h"
#include "world/item_index.h"
#include "world/velbor.h"

namespace {
// The bounds are strict: an ant exactly on Walk_Min or a maximum counts as off the field.
bool On_Field(const TAnt& a) {
    return a.Pos_x > Walk_Min && a.Pos_x < Walk_Max_x && a.Pos_y > Walk_Min && a.Pos_y < Walk_Max_y;
}
} // namespace

std::string Check_World_Invariants() {
    const TAnt_Hill& w = *Hill;
    auto size = [](const auto& v) { return static_cast<long long>(v.size()); };
    if (w.Ant_Count != size(Array_Ants)) return "Ant_Count differs from the worker array";
    if (w.Wood_Count != size(w.Woods)) return "Wood_Count differs from Woods";
    if (w.Hill_Wood_Count != size(w.Hill_Woods)) return "Hill_Wood_Count differs from Hill_Woods";
    if (w.Egg_Count != size(w.Field_Eggs)) return "Egg_Count differs from Field_Eggs";

    int32_t lying = 0, carried = 0, gone = 0;
    for (const TItem& it : w.Woods) {
        lying += it.State == state_lying;
        carried += it.State == state_carried;
        gone += it.State == state_gone;
    }
    // Each wood adds to at most one sum, so a total below Wood_Count means that some State is none
    // of the three.
    if (lying + carried + gone != w.Wood_Count) return "a wood is in no known state";
    if (w.Free_Woods != lying) return "Free_Woods differs from the lying woods";
    if (w.Carried_Woods != carried) return "Carried_Woods differs from the carried woods";
    if (const std::string e = w.Wood_Index().Check(w.Woods, w.Wood_Count); !e.empty())
        return "the wood index " + e;
    if (const std::string e = w.Egg_Index().Check(w.Field_Eggs, w.Egg_Count); !e.empty())
        return "the egg index " + e;

    int32_t live = 0;
    for (size_t i = 0; i < Array_Ants.size(); ++i) {
        const TTolvek* a = Array_Ants[i].get();
        if (!a) return "empty worker slot " + std::to_string(i);
        live += a->Life != 0;
        if (!On_Field(*a)) return "worker " + std::to_string(i) + " left the field";
        const int32_t c = a->Carried;
        // Codes from 100 name wood slots and 10 to 99 egg slots: 103 is wood 3, 12 is egg 2. Zero
        // means nothing is carried; 1 to 9 and negative codes are errors.
        if (c >= 100) {
            if (c - 100 >= w.Wood_Count || w.Woods[c - 100].State != state_carried)
                return "worker " + std::to_string(i) + " names a wood that is not carried";
        } else if (c >= 10) {
            if (c - 10 >= w.Egg_Count || w.Field_Eggs[c - 10].State != state_carried)
                return "worker " + std::to_string(i) + " names an egg that is not carried";
        } else if (c != 0) {
            return "worker " + std::to_string(i) + " has carried code " + std::to_string(c);
        }
    }
    if (live != w.Live_Ants) return "Live_Ants differs from the living workers";
    if (Queen && !On_Field(*Queen)) return "the queen left the field";
    return {};
}
