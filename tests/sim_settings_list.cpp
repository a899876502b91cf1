// The settings table as the runner shows it: the ranges it names are the world's, and a value
// the world clamps is never silent.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "tests/sim_process.h"
#include "tests/world_fixture.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Slurp;

// Checks the settings table in two ways. In process, a raw value is stored in the hill, Reset
// runs, and the resulting field must equal World_Value. From outside, Run_Sim starts the program,
// and its status, output and error text are compared with what the test expects. The listing and
// unknown-key tests build their expectations from Setting_Keys(), so they follow the table, while
// the range and note tests name keys and limits literally and must be edited along with it.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character after the start of the last match, so overlapping matches
    // count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The running value Reset makes of each setting.
struct Running_Field {
    const char* key;
    // Where Reset leaves the value in use, as opposed to key->Field, which holds the value asked
    // for.
    int32_t TAnt_Hill::*field;
};

class Settings_World_Range : public World_Fixture,
                             public ::testing::WithParamInterface<Running_Field> {};

TEST_P(Settings_World_Range, IsWhatResetClampsInto) {
    const TSetting_Key* key = Find_Setting_Key(GetParam().key);
    ASSERT_NE(key, nullptr);
    EXPECT_LE(key->World_Min, key->Default);
    EXPECT_GE(key->World_Max, key->Default);
    // Tries both ends of int32_t, both limits, and one step outside each limit. The sums are done
    // in 64 bits because World_Min - 1 or World_Max + 1 may not fit in 32.
    for (const int64_t given :
         {int64_t(INT32_MIN), int64_t(key->World_Min) - 1, int64_t(key->World_Min),
          int64_t(key->World_Max), int64_t(key->World_Max) + 1, int64_t(INT32_MAX)}) {
        // A limit that is itself an end of int32_t has no neighbour beyond it to store, so that
        // value is skipped and the cast below loses nothing.
        if (given < INT32_MIN || given > INT32_MAX) continue;
        Default_Settings();
        Hill->*key->Field = int32_t(given);
        Hill->Reset();
        // For num_eggs, with a world range of 0..90, a given 91 must come out as 90.
        EXPECT_EQ(Hill->*GetParam().field, World_Value(*key, int32_t(given))) << given;
    }
}

// The key doubles as the test's name, so it may hold only letters, digits and underscores and may
// appear only once.
INSTANTIATE_TEST_SUITE_P(
    Table, Settings_World_Range,
    ::testing::Values(Running_Field{"num_tolvek", &TAnt_Hill::Ant_Count},
                      Running_Field{"num_vetvicek", &TAnt_Hill::Wood_Count},
                      Running_Field{"num_vet_v_velbor", &TAnt_Hill::Hill_Wood_Count},
                      Running_Field{"num_eggs", &TAnt_Hill::Egg_Count},
                      Running_Field{"roz_velbor", &TAnt_Hill::Cur_Hill_Size},
                      Running_Field{"positon_ant_hill_x", &TAnt_Hill::Cur_Hill_x},
                      Running_Field{"positon_ant_hill_y", &TAnt_Hill::Cur_Hill_y}),
    [](const auto& info) { return std::string(info.param.key); });

TEST(Settings_Listing, NamesEveryKeyWithItsDefaultRangeAndLabel) {
    const sim_process::Result listed = Run_Sim("--list-settings");
    const sim_process::Result help = Run_Sim("--help");
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(help.status, 0) << help.err;
    // A header, a line a key, and the line that says which range a study means.
    EXPECT_EQ(Count(listed.out, "\n"), Setting_Keys().size() + 2) << listed.out;
    EXPECT_EQ(listed.out.rfind("key ", 0), 0u) << listed.out;
    const std::string header = listed.out.substr(0, listed.out.find('\n'));
    EXPECT_LT(header.find(" study range "), header.find(" world range ")) << header;
    const std::string legend =
        "study range: the Settings dialog's, meant for studies; world range: what a run accepts\n";
    // The newline in front makes the legend a whole last line, not the tail of a longer one.
    EXPECT_TRUE(listed.out.ends_with("\n" + legend)) << listed.out;
    EXPECT_TRUE(help.out.ends_with("  " + legend)) << help.out;
    for (const TSetting_Key& k : Setting_Keys()) {
        // The newline and the space pin the key to a whole first word, so a longer key with the
        // same beginning does not match.
        const size_t at = listed.out.find(std::string("\n") + k.Key + " ");
        ASSERT_NE(at, std::string::npos) << k.Key;
        // at is the newline before the row: with newlines at 40 and 100, the row is the 59
        // characters from 41.
        const std::string line = listed.out.substr(at + 1, listed.out.find('\n', at + 1) - at - 1);
        std::string label = k.Label;
        // Each label must contain " :"; without it find gives npos and erase throws.
        label.erase(label.find(" :"));
        // Each column in its place: default, the dialog's range, the world's, label, meaning.
        size_t from = 0;
        for (const std::string& part :
             {" " + std::to_string(k.Default) + " ",
              " " + std::to_string(k.Min) + ".." + std::to_string(k.Max) + " ",
              " " + std::to_string(k.World_Min) + ".." + std::to_string(k.World_Max) + " ",
              " " + label + " ", std::string(k.Meaning)}) {
            const size_t found = line.find(part, from);
            EXPECT_NE(found, std::string::npos) << line << " lacks " << part << " after " << from;
            // Steps back onto the part's closing space, which is also the next part's opening one:
            // a 4-character part found at 20 sets from to 23. After a miss from stays put, so the
            // later columns are still checked.
            if (found != std::string::npos) from = found + part.size() - 1;
        }
        EXPECT_NE(help.out.find("  " + line + "\n"), std::string::npos) << k.Key;
    }
}

// One run per case: the notes on stderr, and that the run went on.
struct Note_Case {
    const char* name;
    const char* args;  // {D} is the test's folder, which holds s.ini
    // Compared whole, so an empty string demands a silent stderr.
    const char* notes; // every line of stderr, in order
};

class Settings_Note : public sim_process::Folder,
                      public ::testing::WithParamInterface<Note_Case> {};

TEST_P(Settings_Note, IsOneLinePerKeyAndValueAndTheRunGoesOn) {
    { std::ofstream(Dir + "/s.ini") << "[Options]\nnum_eggs=100\nroz_velbor=-5\n"; }
    const sim_process::Result r = Run_Sim(In(GetParam().args));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, Text_In(GetParam().notes));
}

// Only the value that finally counts is judged: 1000 followed by 9 gives no note, nor do file
// values that --set replaces. In experiment_once, 100 is given twice but listed once, and three
// repetitions on two jobs still print one note per option. Seven values from 91:1:97 show the
// first five and the total.
INSTANTIATE_TEST_SUITE_P(
    Table, Settings_Note,
    ::testing::Values(
        Note_Case{"within_range", "--ticks 1 --no-draw --set num_eggs=90 --set num_tolvek=0", ""},
        Note_Case{"set_above", "--ticks 1 --no-draw --set num_eggs=1000",
                  "velbor-sim: note: --set num_eggs=1000 is outside 0..90, the range the world "
                  "uses; 90 is used\n"},
        Note_Case{"set_below", "--ticks 1 --no-draw --set num_eggs=-1",
                  "velbor-sim: note: --set num_eggs=-1 is outside 0..90, the range the world "
                  "uses; 0 is used\n"},
        Note_Case{"last_set_counts", "--ticks 1 --no-draw --set num_eggs=1000 --set num_eggs=9",
                  ""},
        Note_Case{"settings_file", "--ticks 1 --no-draw --ini {D}/s.ini",
                  "velbor-sim: note: settings file {D}/s.ini: num_eggs=100 is outside 0..90, the "
                  "range the world uses; 90 is used\n"
                  "velbor-sim: note: settings file {D}/s.ini: roz_velbor=-5 is outside 0..400, the "
                  "range the world uses; 0 is used\n"},
        Note_Case{"set_replaces_file",
                  "--ticks 1 --no-draw --ini {D}/s.ini --set num_eggs=5 --set roz_velbor=50", ""},
        Note_Case{"experiment_once",
                  "--ticks 1 --seed 1 --jobs 2 --repetitions 3 --summary {D}/s.csv "
                  "--vary num_eggs=5,100,1000,100 --set positon_ant_hill_x=2000",
                  "velbor-sim: note: --set positon_ant_hill_x=2000 is outside 96..703, the range "
                  "the world uses; 703 is used\n"
                  "velbor-sim: note: --vary num_eggs=100,1000 are outside 0..90, the range the "
                  "world uses; 90 is used\n"},
        Note_Case{"long_range_cut",
                  "--ticks 1 --seed 1 --summary {D}/s.csv --vary num_eggs=91:1:97",
                  "velbor-sim: note: --vary num_eggs=91,92,93,94,95,... (7 values) are outside "
                  "0..90, the range the world uses; 90 is used\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a note says is what the run does: the clamped value runs as the value used.
TEST(Settings_Clamp, RunsAsTheValueUsed) {
    // The seed and ticks are fixed, so the egg setting is the only thing that differs between
    // runs.
    const auto csv = [&](const std::string& eggs) {
        const sim_process::Result r =
            Run_Sim("--ticks 300 --seed 4 --no-draw --set num_eggs=" + eggs + " --csv -");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(csv("1000"), csv("90"));
    EXPECT_EQ(csv("-1"), csv("0"));
    // Without this, the two equalities above would also hold if the egg count never affected the
    // output.
    EXPECT_NE(csv("90"), csv("0"));
}

// An unknown key names the keys there are, wherever a key is given.
TEST(Settings_Unknown_Key, NamesTheValidKeys) {
    std::string keys;
    for (const TSetting_Key& k : Setting_Keys())
        keys += (keys.empty() ? "" : ", ") + std::string(k.Key);
    for (const std::string option : {"--set", "--vary"}) {
        const sim_process::Result r = Run_Sim("--seed 1 --summary /dev/null " + option + " foo=1");
        EXPECT_EQ(r.status, 2);
        // The whole message is compared, so the keys must be listed in the order of
        // Setting_Keys().
        EXPECT_EQ(r.err, "velbor-sim: option " + option + ": unknown settings key 'foo' (one of " +
                             keys + ")\n");
    }
}
} // namespace
