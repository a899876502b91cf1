// The headless runner: its arguments, its replayable trace and long runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/run/metrics.h"
#include "sim/run/sim_runner.h"
#include "tests/read_file.h"
#include "tests/sim_process.h"
#include "world/invariants.h"
#include "world/settings_keys.h"

namespace {
// Tests the headless runner at three levels: argument lists go straight to Parse_Sim_Options,
// whole command lines go to the built program in a child process through Run_In, and the long runs
// drive a TSim_Runner in this process. Tables of cases feed the parameterized tests, and a case's
// name becomes the end of its test's name, so it must be unique in its table and hold only
// letters, digits and underscores. The program tests judge exit status, standard error and the
// files written into a temporary folder of their own.
struct Bad_Args {
    const char* name;
    std::vector<std::string> args;
};

// Holds the cases where only the refusal matters. Exact wording is pinned separately by
// Sim_Argument_Lines, so rewording a message leaves these passing.
class Sim_Arguments : public ::testing::TestWithParam<Bad_Args> {};

TEST_P(Sim_Arguments, MalformedOnesAreRejectedWithOneLine) {
    TSim_Options options;
    const TResult parsed = Parse_Sim_Options(GetParam().args, options);
    EXPECT_FALSE(parsed);
    // The kind is checked apart from the failure itself, so that a refusal for some other reason,
    // such as a file that cannot be read, does not pass for a malformed command line.
    EXPECT_EQ(parsed.Kind(), TFailure_Kind::Usage);
    EXPECT_FALSE(parsed.Message().empty());
    EXPECT_EQ(parsed.Message().find('\n'), std::string::npos);
}

// Each row should have one thing wrong, or it passes for another reason: runs_zero also gives a
// seed and a summary, so the zero alone can be refused. The numeric limits sit one past the range:
// 18446744073709551616 is 2^64 for a seed, and 4294967296 is 2^32 for a setting.
INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Arguments,
    ::testing::Values(Bad_Args{"unknown", {"--frobnicate"}}, Bad_Args{"bare_word", {"100"}},
                      Bad_Args{"ticks_missing", {"--ticks"}},
                      Bad_Args{"ticks_negative", {"--ticks", "-5"}},
                      Bad_Args{"ticks_letters", {"--ticks", "ten"}},
                      Bad_Args{"ticks_float", {"--ticks", "1.5"}},
                      Bad_Args{"ticks_empty", {"--ticks", ""}},
                      Bad_Args{"ticks_too_big", {"--ticks", "99999999999999999999"}},
                      Bad_Args{"seed_negative", {"--seed", "-1"}},
                      Bad_Args{"seed_past_64_bits", {"--seed", "18446744073709551616"}},
                      Bad_Args{"seed_hex", {"--seed", "0x10"}},
                      Bad_Args{"set_no_equals", {"--set", "roz_velbor"}},
                      Bad_Args{"set_unknown_key", {"--set", "hill=3"}},
                      Bad_Args{"set_bad_value", {"--set", "roz_velbor=big"}},
                      Bad_Args{"set_past_32_bits", {"--set", "roz_velbor=4294967296"}},
                      Bad_Args{"set_missing", {"--set"}}, Bad_Args{"ini_missing", {"--ini"}},
                      Bad_Args{"ini_empty", {"--ini", ""}}, Bad_Args{"trace_missing", {"--trace"}},
                      Bad_Args{"runs_zero", {"--runs", "0", "--seed", "1", "--summary", "s.csv"}},
                      Bad_Args{"runs_without_seed", {"--runs", "3", "--summary", "s.csv"}},
                      Bad_Args{"runs_without_summary", {"--runs", "3", "--seed", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Scripts match these lines: each kind of value refused keeps its wording, Qt's own and ours.
struct Refused_Line {
    const char* name;
    std::vector<std::string> args;
    // The whole message, compared exactly. It carries no program name and no line break.
    const char* line;
};

class Sim_Argument_Lines : public ::testing::TestWithParam<Refused_Line> {};

TEST_P(Sim_Argument_Lines, SayWhatIsWrongInTheirOwnWords) {
    TSim_Options options;
    const TResult parsed = Parse_Sim_Options(GetParam().args, options);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Kind(), TFailure_Kind::Usage);
    EXPECT_EQ(parsed.Message(), GetParam().line);
}

// Several rows fix which complaint wins. In value_taken_then_stray, --ticks takes --seed as its
// value, which leaves 5 with no option, and that stray word is reported rather than the bad
// number. In later_value_refused the values 5 and 6 are good, yet the x after them still fails the
// command line.
INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Argument_Lines,
    ::testing::Values(
        Refused_Line{"qt_missing_value", {"--table"}, "Missing value after '--table'."},
        Refused_Line{
            "value_taken_then_stray", {"--ticks", "--seed", "5"}, "unexpected argument '5'"},
        Refused_Line{"value_is_an_option",
                     {"--ini", "--csv"},
                     "option --ini needs a value, not the option --csv"},
        Refused_Line{"experiment_value_is_an_option",
                     {"--stats", "--table"},
                     "option --stats needs a value"},
        Refused_Line{
            "number_negative",
            {"--ticks", "-5"},
            "option --ticks takes a whole number from 0 to 18446744073709551615, not '-5'"},
        Refused_Line{"number_zero",
                     {"--check-every", "0", "--check-invariants"},
                     "option --check-every takes a number of at least 1, not '0'"},
        Refused_Line{"count_letters",
                     {"--repetitions", "x"},
                     "option --repetitions takes a whole number, not 'x'"},
        Refused_Line{"count_twenty_digits",
                     {"--repetitions", "99999999999999999999"},
                     "option --repetitions takes a whole number, not '99999999999999999999'"},
        Refused_Line{"count_zero", {"--jobs", "0"}, "option --jobs takes a number of at least 1"},
        Refused_Line{"path_empty", {"--trace", ""}, "option --trace needs a non-empty path"},
        Refused_Line{"set_value",
                     {"--set", "roz_velbor=4294967296"},
                     "option --set: value of roz_velbor is not a 32-bit integer: '4294967296'"},
        Refused_Line{"scale_empty",
                     {"--video", "x.gif", "--video-scale", ""},
                     "option --video-scale takes a number from 0.1 to 4, not ''"},
        Refused_Line{"shard_reversed",
                     {"--shard", "2/1"},
                     "option --shard takes I/N with 1 <= I <= N, not '2/1'"},
        Refused_Line{"merge_without_parts",
                     {"--merge", "--table", "t.csv"},
                     "option --merge needs the parts to merge"},
        Refused_Line{
            "merge_with_seed",
            {"--merge", "a", "--seed", "1", "--table", "t.csv"},
            "option --seed means nothing in a merge of shards: the parts hold the experiment"},
        Refused_Line{
            "later_value_refused",
            {"--ticks", "5", "--ticks", "6", "--ticks", "x"},
            "option --ticks takes a whole number from 0 to 18446744073709551615, not 'x'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The words after --merge's first part are the other parts, in order.
TEST(Sim_Arguments, MergeTakesTheWordsAfterItsFirstPart) {
    // The list of parts must end at the next option: b and c join a, while --table keeps t.csv as
    // its own value.
    TSim_Options o;
    const TResult parsed = Parse_Sim_Options({"--merge", "a", "b", "c", "--table", "t.csv"}, o);
    ASSERT_TRUE(parsed) << parsed.Message();
    EXPECT_EQ(o.Experiment.Merge_Parts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(o.Experiment.Table_Path, "t.csv");
}

// The accepting side of the limits: zero ticks is a valid run, and the seed is 2^64 - 1, one below
// the value refused above. Settings take forms that a seed does not: 0x1E is read as 1 * 16 + 14 =
// 30, and the key's capitals are folded to lower case.
TEST(Sim_Arguments, GoodOnesAreTaken) {
    TSim_Options o;
    const TResult parsed = Parse_Sim_Options({"--ticks", "0", "--seed", "18446744073709551615",
                                              "--set", "ROZ_velbor=0x1E", "--set", "num_tolvek=-3",
                                              "--no-draw", "--trace", "-"},
                                             o);
    ASSERT_TRUE(parsed) << parsed.Message();
    EXPECT_EQ(o.Ticks, 0u);
    EXPECT_EQ(*o.Seed, UINT64_MAX);
    // Asserted rather than expected, because the lines below index both entries and would read
    // past the end of a shorter list. The entries keep the order of the command line.
    ASSERT_EQ(o.Sets.size(), 2u);
    EXPECT_EQ(o.Sets[0].first, "roz_velbor");
    EXPECT_EQ(o.Sets[0].second, 30);
    EXPECT_EQ(o.Sets[1].second, -3);
    EXPECT_TRUE(o.No_Draw);
}

// Paths are bytes: every byte value, well-formed UTF-8 and the bytes of an encoded surrogate
// (not UTF-8) come out of parsing as they went in.
TEST(Sim_Arguments, PathsKeepTheirBytes) {
    std::string all;
    // Starts at 1 because a zero byte ends a command-line argument and so cannot occur in one. The
    // counter is an int, since a char could not reach 256 to end the loop.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // Decoding to text and encoding again would replace the malformed sequences, and the
    // comparison would then fail. The string of all bytes starts with 0x01, not a dash, so it
    // cannot be taken for an option.
    for (const std::string& path :
         {std::string("\xFF.csv"), std::string("\xE9t\xE9.ini"),
          std::string("caf\xC3\xA9 \xF0\x9F\x90\x9C.csv"), std::string("\xED\xA0\x80.csv"), all}) {
        TSim_Options o;
        const TResult parsed = Parse_Sim_Options({"--ini", path, "--csv", path + ".csv"}, o);
        ASSERT_TRUE(parsed) << parsed.Message();
        EXPECT_EQ(o.Ini_Path, path);
        EXPECT_EQ(o.Csv_Path, path + ".csv");
    }
}

using sim_process::Quoted;
using sim_process::Run_In;

TEST(Sim_Program, BadArgumentsExitTwoWithOneLine) {
    // The last line is well formed but names a file that does not exist; it must end with the same
    // status as the malformed ones.
    for (const char* args :
         {"--ticks -1", "--what", "--seed", "--set x=1", "--ini /nonexistent/option.ini"}) {
        std::string err;
        EXPECT_EQ(Run_In("", args, &err), 2) << args;
        // Exactly one line break fails both a silent exit and a message followed by further text
        // such as a usage listing.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
    }
}

// Four traces separate the causes: a and b have the same arguments, c adds drawing, and d changes
// only the seed. If drawing took numbers from the simulation's random stream or altered the world,
// c would differ from a.
TEST(Sim_Program, SameSeedSameTraceWithOrWithoutDrawing) {
    const Temp_Folder folder;
    const std::string& dir = folder.Path();
    std::string out;
    ASSERT_EQ(Run_In("", "--seed 7 --ticks 300 --no-draw --trace " + Quoted(dir + "a.txt"), nullptr,
                     &out),
              0);
    EXPECT_EQ(out.rfind("ticks=300 live=", 0), 0u) << out;
    EXPECT_NE(out.find(" ticks_per_second="), std::string::npos);
    ASSERT_EQ(Run_In("", "--seed 7 --ticks 300 --no-draw --trace " + Quoted(dir + "b.txt")), 0);
    ASSERT_EQ(Run_In("", "--seed 7 --ticks 300 --trace " + Quoted(dir + "c.txt")), 0);
    ASSERT_EQ(Run_In("", "--seed 8 --ticks 300 --no-draw --trace " + Quoted(dir + "d.txt")), 0);
    const std::string a = Slurp(dir + "a.txt");
    // Without a lower bound on the size, empty or cut-off traces would compare equal and prove
    // nothing.
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, Slurp(dir + "b.txt"));
    EXPECT_EQ(a, Slurp(dir + "c.txt"));
    EXPECT_NE(a, Slurp(dir + "d.txt"));
}

TEST(Sim_Program, TraceLayout) {
    const Temp_Folder folder;
    const std::string& dir = folder.Path();
    ASSERT_EQ(Run_In("", "--seed 3 --ticks 2 --no-draw --set num_tolvek=4 --trace " +
                             Quoted(dir + "t.txt")),
              0);
    std::istringstream in(Slurp(dir + "t.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Must come before the fixed positions below, the highest of which is 69.
    ASSERT_GT(lines.size(), 70u);
    EXPECT_EQ(lines[0], "tick 0");
    EXPECT_EQ(lines[1], "settings 4 70 50 5 100 400 320");
    EXPECT_EQ(lines[2].substr(0, 7), "grid 0 ");
    // Seven characters of label, then 25 for the row itself.
    EXPECT_EQ(lines[2].size(), 7u + 25u);
    EXPECT_EQ(lines[22].substr(0, 8), "grass 1 ");
    EXPECT_EQ(lines[62].substr(0, 5), "well ");
    EXPECT_EQ(lines[63].substr(0, 6), "world ");
    EXPECT_EQ(lines[64].substr(0, 6), "ant 0 ");
    EXPECT_EQ(lines[68].substr(0, 6), "queen ");
    EXPECT_EQ(lines[69].substr(0, 7), "wood 0 ");
    int ticks = 0;
    for (const std::string& l : lines) {
        ticks += l.rfind("tick ", 0) == 0;
        // Negative zero equals zero in a comparison but prints differently, so it would make
        // traces of equal worlds differ as text. A number such as -10 does not match, as its zero
        // does not follow the sign.
        EXPECT_EQ(l.find("-0 "), std::string::npos) << l;
    }
    // The starting state is written as tick 0, so two ticks give three blocks.
    EXPECT_EQ(ticks, 3);
}

TEST(Sim_Program, ExperimentOutputs) {
    const Temp_Folder folder;
    const std::string& dir = folder.Path();
    ASSERT_EQ(Run_In("", "--seed 5 --ticks 40 --csv " + Quoted(dir + "r.csv") + " --png " +
                             Quoted(dir + "f.png")),
              0);
    std::istringstream csv(Slurp(dir + "r.csv"));
    std::string header, row;
    std::getline(csv, header);
    EXPECT_EQ(header, "tick,living_ants,ants_in_array,hill_woods,hill_size,woods_carried,"
                      "woods_lying,eggs_lying,eggs_carried");
    // The header has already been read, so this counts data rows only.
    int rows = 0;
    while (std::getline(csv, row))
        ++rows;
    EXPECT_EQ(rows, 41); // ticks 0 to 40
    EXPECT_GT(Slurp(dir + "f.png").size(), 1000u);
    ASSERT_EQ(
        Run_In("", "--seed 5 --ticks 20 --no-draw --runs 3 --summary " + Quoted(dir + "s.csv")), 0);
    std::istringstream summary(Slurp(dir + "s.csv"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(summary, l);)
        lines.push_back(l);
    // A header and one row for each of the three runs. The seeds count up from the one given, 5, 6
    // and 7, and the comma in the prefixes below keeps 5 from matching 50.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "seed,living_ants,hill_woods,hill_size");
    EXPECT_EQ(lines[1].rfind("5,", 0), 0u);
    EXPECT_EQ(lines[3].rfind("7,", 0), 0u);
}

// What the listing options print is what --set, --vary and --until take, every name of it,
// one a line: shell completion offers exactly these.
struct Listing_Case {
    const char* name;
    const char* option;
    size_t known; // names the parser knows
    // Command lines that use one name; each must parse.
    std::vector<std::vector<std::string>> (*taking)(const std::string& name);
};

class Sim_Listing : public ::testing::TestWithParam<Listing_Case> {};

// Three checks together show that the listing is exact: the count matches, each name parses, and
// none repeats. A name printed twice in place of a missing one would keep the count right and
// still parse, so the count alone is not enough.
TEST_P(Sim_Listing, EveryListedNameIsTaken) {
    std::string out, err;
    ASSERT_EQ(Run_In("", GetParam().option, &err, &out), 0) << err;
    EXPECT_EQ(err, "");
    // Asserted because back() on an empty string is undefined.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    std::istringstream in(out);
    std::vector<std::string> names;
    for (std::string l; std::getline(in, l);)
        names.push_back(l);
    EXPECT_EQ(names.size(), GetParam().known) << out;
    for (const std::string& name : names)
        for (const std::vector<std::string>& args : GetParam().taking(name)) {
            // Fresh options for each command line, so that nothing set by an earlier one can
            // affect this parse.
            TSim_Options o;
            const TResult parsed = Parse_Sim_Options(args, o);
            // The message picks args[2] as the option under test, so every command line made by
            // the table must keep --seed and its value in front of it.
            EXPECT_TRUE(parsed) << args[2] << " " << name << ": " << parsed.Message();
        }
    std::vector<std::string> sorted = names;
    // adjacent_find sees only equal neighbours, so the names are sorted first. The copy leaves the
    // printed order alone.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, Sim_Listing,
    ::testing::Values(Listing_Case{"keys", "--list-keys", Setting_Keys().size(),
                                   [](const std::string& k) {
                                       // The value 1 is given to each key in turn, so a new key
                                       // that refuses 1 or 2 would fail here even when it is
                                       // listed correctly.
                                       return std::vector<std::vector<std::string>>{
                                           {"--seed", "1", "--set", k + "=1"},
                                           {"--seed", "1", "--vary", k + "=1,2", "--summary",
                                            "s.csv"}};
                                   }},
                      Listing_Case{"metrics", "--list-metrics", Metric_Count,
                                   [](const std::string& m) {
                                       // The condition stays one word and its > is no redirection,
                                       // because these arguments go to the parser without a shell.
                                       return std::vector<std::vector<std::string>>{
                                           {"--seed", "1", "--until", m + ">=0", "--summary",
                                            "s.csv"}};
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Long runs keep the world sound: counts, carried codes, woods, bounds.
struct Soak_Case {
    const char* name;
    // Copied straight into the options without parsing, so keys are written here in the lower-case
    // form that parsing produces.
    std::vector<std::pair<std::string, int32_t>> sets;
};

class Long_Run : public ::testing::TestWithParam<Soak_Case> {};

TEST_P(Long_Run, InvariantsHoldForAHundredThousandTicks) {
    TSim_Options o;
    o.Ticks = 100000;
    o.No_Draw = true;
    o.Check_Invariants = true;
    // Checking every 100 ticks gives about a thousand checks over the run, instead of one for each
    // of the 100000 ticks.
    o.Check_Every = 100;
    o.Sets = GetParam().sets;
    TSim_Runner runner(o.Ini_Path);
    // The seed is passed to Run directly and is fixed, so a failure can be repeated.
    const TResult ran = runner.Run(o, uint64_t{11});
    EXPECT_TRUE(ran) << ran.Message();
    // A world in which nothing happens could also satisfy the invariants, so the final state must
    // show woods on the hill as well.
    EXPECT_GT(runner.Last.Hill_Woods, 50);
}

// An empty list leaves the settings at their defaults; the other case raises several at once. The
// keys must match the program's names exactly, odd spellings included.
INSTANTIATE_TEST_SUITE_P(Settings, Long_Run,
                         ::testing::Values(Soak_Case{"defaults", {}},
                                           Soak_Case{"dialog_maximum",
                                                     {{"num_tolvek", 99},
                                                      {"num_vetvicek", 99},
                                                      {"num_vet_v_velbor", 99},
                                                      {"num_eggs", 9},
                                                      {"roz_velbor", 99},
                                                      {"positon_ant_hill_x", 700},
                                                      {"positon_ant_hill_y", 500}}}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
