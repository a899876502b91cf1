// Experiments beyond grids: common seeds, designs read from a file and Latin hypercube samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/design_file.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/latin_hypercube.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Slurp;
using namespace std::string_literals;

// ASCII text as UTF-16, little- or big-endian, with or without its byte-order mark.
std::string Utf16(const std::string& ascii, bool big, bool mark = true) {
    // Neither byte-order mark holds a zero byte, so building the string from a plain literal keeps
    // both bytes; without a mark the text starts empty.
    std::string out = mark ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    // Each character becomes two bytes, the zero first for big-endian: 'n' gives 00 6E, or 6E 00
    // when little-endian. The s suffix matters, since a plain "\0" literal would add nothing. Only
    // ASCII input comes out right, because the upper byte is fixed at zero.
    for (const char c : ascii)
        out += big ? "\0"s + c : std::string(1, c) + '\0';
    return out;
}

// Splits at every comma and knows no quoting, so it suits only output whose cells hold neither
// commas nor quotes. A last line end adds no row, an empty cell after a final comma is lost ("1,"
// gives one cell), and a CR would stay in the last cell.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cells_in(line);
        for (std::string cell; std::getline(cells_in, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// A design's rows, one vector each.
std::vector<std::vector<int32_t>> Rows_Of(const TExperiment_Design& design) {
    std::vector<std::vector<int32_t>> rows;
    // begin and end come from two separate calls of Row, so both must look at the same storage. If
    // Row returned a container by value, the two iterators would belong to different temporaries.
    for (size_t r = 0; r < design.Rows(); ++r)
        rows.emplace_back(design.Row(r).begin(), design.Row(r).end());
    return rows;
}

// A design file's text and what it is read as.
struct Read_Case {
    const char* name;
    // A std::string and not a C string, because the UTF-16 cases hold zero bytes that would end a
    // C string early.
    std::string text;
    std::vector<std::string> keys;
    std::vector<std::vector<int32_t>> rows;
};

class Design_Read : public ::testing::TestWithParam<Read_Case> {};

// Each text is read twice: once as a file, and once from the one-line form that Rows_Text makes of
// the result. That form puts semicolons between header and rows, as in
// num_eggs,num_tolvek;2,20;7,50, and is what a journal is compared by, so it must lose nothing.
TEST_P(Design_Read, GivesTheRowsAndReadsBackFromItsOneLineForm) {
    TExperiment_Design design;
    const TResult parsed = TDesign_File::Parse(GetParam().text, "d.csv", design);
    // An ASSERT, since the comparisons below would say nothing useful about a design that was not
    // filled.
    ASSERT_TRUE(parsed) << parsed.Message();
    EXPECT_EQ(design.Keys, GetParam().keys);
    EXPECT_EQ(Rows_Of(design), GetParam().rows);
    TExperiment_Design again;
    const TResult reread = TDesign_File::Parse_Rows(TDesign_File::Rows_Text(design), again);
    ASSERT_TRUE(reread) << reread.Message();
    EXPECT_EQ(again.Keys, design.Keys);
    EXPECT_EQ(again.Values, design.Values);
}

// The expected keys are lower case even where the header is not, and an index column with an empty
// name is left out of both keys and rows. In mixed_line_ends the tail "5\r\r\n" is a lone CR
// ending the row, then a CRLF ending a blank line, which is dropped at the end. The lambda makes
// the case name part of the test name, so names must be unique and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Design_Read,
    ::testing::Values(
        Read_Case{"plain",
                  "num_eggs,num_tolvek\n5,30\n9,60\n",
                  {"num_eggs", "num_tolvek"},
                  {{5, 30}, {9, 60}}},
        Read_Case{"crlf_no_last_newline", "num_eggs\r\n5\r\n-3", {"num_eggs"}, {{5}, {-3}}},
        Read_Case{"blank_lines_at_the_end", "num_eggs\n5\n\n\r\n", {"num_eggs"}, {{5}}},
        Read_Case{"r_quoted_with_row_names",
                  "\"\",\"NUM_EGGS\"\n\"1\",5\n\"2\",7\n",
                  {"num_eggs"},
                  {{5}, {7}}},
        Read_Case{"pandas_index",
                  ",roz_velbor,num_eggs\n0,100,1\n1,150,2\n",
                  {"roz_velbor", "num_eggs"},
                  {{100, 1}, {150, 2}}},
        Read_Case{"byte_order_mark_and_spaces",
                  "\xEF\xBB\xBFnum_eggs , num_tolvek\n 5 , +30 \n",
                  {"num_eggs", "num_tolvek"},
                  {{5, 30}}},
        Read_Case{"floats_of_whole_numbers",
                  "num_eggs,num_tolvek\n5.0,30.\n-2147483648,2147483647\n",
                  {"num_eggs", "num_tolvek"},
                  {{5, 30}, {INT32_MIN, INT32_MAX}}},
        // Line ends as the settings file takes them: LF, CRLF and a lone CR, mixed too.
        Read_Case{"cr_only",
                  "num_eggs,num_tolvek\r3,30\r4,40\r",
                  {"num_eggs", "num_tolvek"},
                  {{3, 30}, {4, 40}}},
        Read_Case{"cr_only_no_last_line_end", "num_eggs\r3\r-4", {"num_eggs"}, {{3}, {-4}}},
        Read_Case{"mixed_line_ends", "num_eggs\r\n3\r4\n5\r\r\n", {"num_eggs"}, {{3}, {4}, {5}}},
        // UTF-16 as the settings file takes it: with either byte-order mark, or without one.
        Read_Case{"utf16_le",
                  Utf16("num_eggs,num_tolvek\r\n3,30\r\n4,40\r\n", false),
                  {"num_eggs", "num_tolvek"},
                  {{3, 30}, {4, 40}}},
        Read_Case{"utf16_be", Utf16("num_eggs\n3\n4\n", true), {"num_eggs"}, {{3}, {4}}},
        Read_Case{
            "utf16_le_without_mark", Utf16("num_eggs\r3\r", false, false), {"num_eggs"}, {{3}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused_Case {
    const char* name;
    // Holds zero bytes in some cases, so those literals carry the s suffix to keep their full
    // length.
    std::string text;
    const char* message; // the start of the one line
};

class Design_Refused : public ::testing::TestWithParam<Refused_Case> {};

// The failure must be of kind Usage as well as carry the right words. The file name d.csv is only
// a label here: the text is passed in directly and no file is opened.
TEST_P(Design_Refused, NamesTheRowAndColumn) {
    TExperiment_Design design;
    const TResult parsed = TDesign_File::Parse(GetParam().text, "d.csv", design);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Kind(), TFailure_Kind::Usage);
    // rfind with position 0 can match only at the start, so this tests for a prefix. A case may
    // therefore stop early, for instance before the long list of known keys. The real message is
    // printed on failure.
    EXPECT_EQ(parsed.Message().rfind(GetParam().message, 0), 0u) << parsed.Message();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Design_Refused,
    ::testing::Values(
        Refused_Case{"empty", "", "design d.csv is empty: it needs a header of settings keys"},
        Refused_Case{"only_line_ends", "\r\n\n", "design d.csv is empty"},
        Refused_Case{"no_header", "5,30\n6,40\n",
                     "design d.csv has no header: its first line is a row, not settings keys"},
        Refused_Case{"unknown_key", "num_eggs,foo\n1,2\n",
                     "design d.csv: column 2 of the header: unknown settings key 'foo' (one of "
                     "num_tolvek, "},
        Refused_Case{"semicolons", "num_eggs;num_tolvek\n1;2\n",
                     "design d.csv: column 1 of the header: unknown settings key "
                     "'num_eggs;num_tolvek'"},
        Refused_Case{"key_twice", "num_eggs,NUM_EGGS\n1,2\n",
                     "design d.csv: settings key num_eggs is twice in the header"},
        Refused_Case{"header_only", "num_eggs\n", "design d.csv has a header but no rows"},
        Refused_Case{"missing_cell", "num_eggs,num_tolvek\n1,2\n3\n",
                     "design d.csv: row 2 (line 3) has 1 cell where the header has 2"},
        Refused_Case{"extra_cell", "num_eggs\n1\n2,3\n",
                     "design d.csv: row 2 (line 3) has 2 cells where the header has 1"},
        Refused_Case{"blank_row", "num_eggs,num_tolvek\n1,2\n\n3,4\n",
                     "design d.csv: row 2 (line 3) has 1 cell where the header has 2"},
        Refused_Case{"fraction", "num_eggs,num_tolvek\n1,2.5\n",
                     "design d.csv: row 1 (line 2), column 2 (num_tolvek): '2.5' is not a 32-bit "
                     "integer"},
        Refused_Case{"empty_cell", "num_eggs,num_tolvek\n1,\n",
                     "design d.csv: row 1 (line 2), column 2 (num_tolvek): '' is not"},
        Refused_Case{"exponent", "num_eggs\n5e0\n",
                     "design d.csv: row 1 (line 2), column 1 (num_eggs): '5e0' is not"},
        Refused_Case{"past_32_bits", "num_eggs\n2147483648\n",
                     "design d.csv: row 1 (line 2), column 1 (num_eggs): '2147483648' is not"},
        // Bytes that are not printable are shown escaped, a zero byte too; UTF-8 stays.
        Refused_Case{"zero_byte_in_a_cell",
                     "num_eggs\n1\0"
                     "2\n"s,
                     "design d.csv: row 1 (line 2), column 1 (num_eggs): '1\\x002' is not a "
                     "32-bit integer"},
        Refused_Case{"control_bytes_in_a_key", "num_eggs,\x01\t\x7F\xFF\xC3\xA9\n1,2\n",
                     "design d.csv: column 2 of the header: unknown settings key "
                     "'\\x01\\x09\\x7f\\xff\xC3\xA9' (one of num_tolvek, "},
        // A key with U+010D in it: shown in UTF-8.
        Refused_Case{"utf16_unknown_key",
                     Utf16("num_eggs,po", false) + "\x0D\x01"s + Utf16("et\n1,2\n", false, false),
                     "design d.csv: column 2 of the header: unknown settings key 'po\xC4\x8D"
                     "et' (one of"},
        Refused_Case{"utf16_cut_in_a_character", Utf16("num_eggs\n1\n", false) + "1"s,
                     "design d.csv: UTF-16 cut in the middle of a character, or no text"},
        Refused_Case{"two_zero_bytes_first", "\0\0num_eggs\n1\n"s,
                     "design d.csv: UTF-16 cut in the middle of a character, or no text"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every range is cut into n strata of width W / n and each holds exactly one point: the k-th
// smallest value v (offset from the range's low end) has v < (k + 1) W / n and v + 1 > k W / n,
// whatever the widths.
TEST(Latin_Hypercube, PutsOnePointInEveryStratumOfEveryRange) {
    // The ranges include one with a single value, one crossing zero and the whole 32-bit range.
    // With up to 1000 points several ranges have fewer values than points, so values must then
    // repeat and the strata are narrower than 1.
    const std::vector<std::pair<int32_t, int32_t>> ranges = {
        {0, 9}, {10, 99}, {-5, 5}, {7, 7}, {INT32_MIN, INT32_MAX}, {1, 1000000}};
    for (const uint64_t points : {1u, 2u, 7u, 10u, 64u, 1000u})
        for (const uint64_t seed : {0ull, 1ull, 18446744073709551615ull}) {
            const std::vector<int32_t> values = TLatin_Hypercube::Draw(seed, points, ranges);
            ASSERT_EQ(values.size(), points * ranges.size());
            // The draw depends on its arguments alone: a second call with the same seed, points
            // and ranges gives the same values.
            EXPECT_EQ(values, TLatin_Hypercube::Draw(seed, points, ranges));
            std::vector<std::vector<int32_t>> rows;
            // Draw returns one flat vector, point after point with one value per range, so every
            // ranges.size() values form a row. With 6 ranges, point 2 is values 6 to 11.
            for (size_t i = 0; i < values.size(); i += ranges.size())
                rows.emplace_back(values.begin() + long(i),
                                  values.begin() + long(i + ranges.size()));
            for (size_t k = 0; k < ranges.size(); ++k) {
                const auto [low, high] = ranges[k];
                // Widened to 64 bits before subtracting, because INT32_MAX - INT32_MIN overflows
                // 32 bits. The + 1 counts both ends: {7, 7} has width 1 and the full range 2^32.
                const uint64_t width = uint64_t(int64_t(high) - int64_t(low)) + 1;
                std::vector<uint64_t> offsets;
                for (const std::vector<int32_t>& row : rows) {
                    ASSERT_GE(row[k], low);
                    ASSERT_LE(row[k], high);
                    offsets.push_back(uint64_t(int64_t(row[k]) - low));
                }
                // The points come in no promised order within a column. Once sorted, the offset at
                // index s is the one that must belong to stratum s.
                std::sort(offsets.begin(), offsets.end());
                for (uint64_t s = 0; s < points; ++s) {
                    // Both bounds are multiplied out by the number of points, so no division
                    // rounds them; the largest product, about 1000 x 2^32, fits easily in 64 bits.
                    // For width 10 and 7 points, stratum 3 runs from 30/7 to 40/7: offset 4 passes
                    // with 28 < 40 and 35 > 30, 5 passes too, but 3 fails the second check with 28
                    // > 30 and 6 fails the first with 42 < 40.
                    EXPECT_LT(offsets[s] * points, (s + 1) * width) << k << " " << seed << " " << s;
                    EXPECT_GT((offsets[s] + 1) * points, s * width) << k << " " << seed << " " << s;
                }
            }
        }
    // Guards against a seed that is ignored, which the checks above would not notice.
    EXPECT_NE(TLatin_Hypercube::Draw(1, 64, ranges), TLatin_Hypercube::Draw(2, 64, ranges));
}

class Design_Run : public sim_process::Folder {
  protected:
    // Runs velbor-sim in the folder; the status, with stderr kept in Err.
    int Sim(const std::string& args) {
        // In puts the test's folder in place of {D}, so commands can be written without knowing
        // the path.
        const sim_process::Result r = Run_Sim(In(args));
        Err = r.err;
        Out = r.out;
        return r.status;
    }
    // Binary mode keeps CR and zero bytes exactly as given. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before the next Sim reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir + "/" + name, std::ios::binary) << text;
    }
    // Overwritten by every call of Sim, so they tell only of the latest command. Read them before
    // running another.
    std::string Err, Out;
};

// With --same-seeds repetition r of every combination uses seed S + r - 1: two combinations of
// equal settings run the same runs.
TEST_F(Design_Run, SameSeedsGiveEveryCombinationTheSameSeeds) {
    // The value 5 is given twice on purpose: combinations 1 and 2 have equal settings and can
    // differ only through their seeds. Three combinations of three repetitions make nine runs, ten
    // lines with the header.
    ASSERT_EQ(Sim("--seed 40 --ticks 200 --vary num_eggs=5,5,9 --repetitions 3 --same-seeds "
                  "--summary {D}/s.csv"),
              0)
        << Err;
    const auto rows = Csv(Slurp(Dir + "/s.csv"));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0][1], "seed");
    for (size_t run = 1; run <= 9; ++run) {
        EXPECT_EQ(rows[run][0], std::to_string(run));
        // The seed starts again with each combination: run 5 is repetition 2 of combination 2 and
        // gets 40 + 4 % 3 = 41.
        EXPECT_EQ(rows[run][1], std::to_string(40 + (run - 1) % 3)) << run;
    }
    for (size_t rep = 1; rep <= 3; ++rep) {
        // The first three columns are skipped because the run and combination numbers differ even
        // between equal runs. Row rep + 3 is the same repetition in the second combination.
        const std::vector<std::string> a(rows[rep].begin() + 3, rows[rep].end());
        const std::vector<std::string> b(rows[rep + 3].begin() + 3, rows[rep + 3].end());
        EXPECT_EQ(a, b) << "repetition " << rep;
    }
    // Without it the seeds run on.
    ASSERT_EQ(Sim("--seed 40 --ticks 1 --vary num_eggs=5,9 --repetitions 2 --summary {D}/t.csv"),
              0);
    // Two combinations of two repetitions take seeds 40 to 43, so the fourth run has 43; with
    // shared seeds it would have 41.
    EXPECT_EQ(Csv(Slurp(Dir + "/t.csv"))[4][1], "43");
}

// The seeds end at S + R - 1 with --same-seeds, so only the repetitions must stay below 2^64.
TEST(Same_Seeds, SeedsOfThePlanAndTheirLimit) {
    // The first seed is 2^64 - 2, leaving room for just one more. Six runs with seeds of their own
    // would pass 2^64 - 1, so these options are refused until --same-seeds is added.
    const std::vector<std::string> last = {"--seed",        "18446744073709551614",
                                           "--vary",        "num_eggs=1,2,3",
                                           "--repetitions", "2",
                                           "--summary",     "s.csv"};
    TSim_Options o;
    EXPECT_FALSE(Parse_Sim_Options(last, o));
    std::vector<std::string> same = last;
    same.push_back("--same-seeds");
    TSim_Options s;
    const TResult parsed = Parse_Sim_Options(same, s);
    ASSERT_TRUE(parsed) << parsed.Message();
    const TExperiment_Plan plan(s);
    ASSERT_EQ(plan.Runs(), 6u);
    // Two repetitions use 2^64 - 2 and 2^64 - 1, the largest seed there is, and each combination
    // starts again at the first.
    for (uint64_t run = 1; run <= 6; ++run)
        EXPECT_EQ(plan.Seed(run), 18446744073709551614ull + (run - 1) % 2) << run;
    // Index 5 is the value after --repetitions, so this breaks if the list above is reordered. A
    // third repetition would need seed 2^64, which does not fit.
    same[5] = "3";
    TSim_Options t;
    EXPECT_FALSE(Parse_Sim_Options(same, t));
}

// Resume and shards keep the seeds: the parts merge into the unsplit experiment's files, and a
// journal made with --same-seeds is not resumed without it.
TEST_F(Design_Run, SameSeedsShardsMergeAndResume) {
    // --same-seeds must stay last, since the test below cuts the string off there to get the same
    // command without it. Two combinations of three repetitions give six runs, three for each
    // shard.
    const std::string e =
        "--seed 9 --ticks 100 --every 50 --vary num_eggs=2,7 --repetitions 3 --same-seeds";
    ASSERT_EQ(Sim(e + " --table {D}/whole.csv --summary {D}/whole_s.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 2/2 --table {D}/p2.csv"), 0) << Err;
    // The shard is already complete, so resuming it must find its three runs in the journal and
    // run none again.
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv --resume"), 0) << Err;
    EXPECT_EQ(Out.rfind("runs=3 ran=0 ", 0), 0u) << Out;
    ASSERT_EQ(Sim("--merge {D}/p1.csv {D}/p2.csv --table {D}/m.csv --summary {D}/m_s.csv"), 0)
        << Err;
    EXPECT_EQ(Slurp(Dir + "/m.csv"), Slurp(Dir + "/whole.csv"));
    EXPECT_EQ(Slurp(Dir + "/m_s.csv"), Slurp(Dir + "/whole_s.csv"));
    // Kept to show that the refused resume below leaves the journal byte for byte as it was.
    const std::string journal = Slurp(Dir + "/p1.csv.journal");
    EXPECT_EQ(
        Sim(e.substr(0, e.find(" --same-seeds")) + " --shard 1/2 --table {D}/p1.csv --resume"), 2);
    EXPECT_NE(Err.find("where the journal has '--same-seeds'"), std::string::npos) << Err;
    EXPECT_EQ(Slurp(Dir + "/p1.csv.journal"), journal);
}
// One design in every form the settings file may take runs the same runs.
TEST_F(Design_Run, EveryLineEndAndEncodingRunsTheSameDesign) {
    const std::string design = "num_eggs,num_tolvek\n3,20\n7,40\n";
    // Rewrites only the line ends of the design, so every variant holds the same keys and numbers.
    auto ends = [&](const char* end) {
        std::string text;
        for (const char c : design)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        return text;
    };
    const std::string common = "--seed 5 --ticks 60 --repetitions 2 --design {D}/d.csv --summary ";
    Write("d.csv", design);
    ASSERT_EQ(Sim(common + "{D}/lf.csv"), 0) << Err;
    // Every pair must have the same type, a C string and a std::string, or the list has no common
    // element type. That is why each text is built through a function or by adding to design.
    for (const auto& [name, text] :
         {std::pair{"crlf", ends("\r\n")}, std::pair{"cr", ends("\r")},
          std::pair{"utf8_mark", "\xEF\xBB\xBF" + design},
          std::pair{"utf16_le", Utf16(ends("\r\n"), false)},
          std::pair{"utf16_be", Utf16(design, true)},
          std::pair{"utf16_le_without_mark", Utf16(design, false, false)}}) {
        // The same file is overwritten each time, so only its bytes differ between commands, not
        // the path.
        Write("d.csv", text);
        EXPECT_EQ(Sim(common + "{D}/s.csv"), 0) << name << ": " << Err;
        EXPECT_EQ(Slurp(Dir + "/s.csv"), Slurp(Dir + "/lf.csv")) << name;
    }
}

// A design that writes out a grid runs exactly the grid's runs.
TEST_F(Design_Run, DesignOfAGridWritesWhatTheGridWrites) {
    // The rows follow the grid's own order, in which the last --vary changes fastest. Another
    // order would number the combinations differently and the files would not match.
    Write("grid.csv", "num_eggs,roz_velbor\r\n1,60\r\n1,120\r\n8,60\r\n8,120\r\n");
    const std::string common = " --seed 3 --ticks 300 --every 100 --repetitions 2 --jobs 2";
    ASSERT_EQ(Sim("--vary num_eggs=1,8 --vary roz_velbor=60,120" + common +
                  " --table {D}/gt.csv --summary {D}/gs.csv --stats {D}/gx.csv"),
              0)
        << Err;
    ASSERT_EQ(Sim("--design {D}/grid.csv" + common +
                  " --table {D}/dt.csv --summary {D}/ds.csv --stats {D}/dx.csv"),
              0)
        << Err;
    // Four rows of two repetitions make eight runs, all of them new.
    EXPECT_EQ(Out.rfind("runs=8 ran=8 ", 0), 0u) << Out;
    for (const char* kind : {"t", "s", "x"})
        EXPECT_EQ(Slurp(Dir + "/d" + kind + ".csv"), Slurp(Dir + "/g" + kind + ".csv")) << kind;
}

// The sample's points are in the summary, one stratum each, the same for the same seed.
TEST_F(Design_Run, SampleRunsALatinHypercubeDrawnFromTheSeed) {
    // Both ranges are 60 values wide, so six points give strata of exactly ten values and the
    // stratum is a plain division by 10.
    const std::string sample =
        "--seed 11 --ticks 20 --sample lhs:6 --vary num_eggs=0..59 --vary num_tolvek=10..69 "
        "--repetitions 2 --summary ";
    ASSERT_EQ(Sim(sample + "{D}/a.csv"), 0) << Err;
    ASSERT_EQ(Sim(sample + "{D}/b.csv"), 0) << Err;
    EXPECT_EQ(Slurp(Dir + "/a.csv"), Slurp(Dir + "/b.csv"));
    const auto rows = Csv(Slurp(Dir + "/a.csv"));
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0][2], "combination");
    EXPECT_EQ(rows[0][3], "num_eggs");
    EXPECT_EQ(rows[0][4], "num_tolvek");
    // Two runs in a row share a point: runs 1 and 2 give 1, runs 11 and 12 give 6.
    for (size_t run = 1; run <= 12; ++run)
        EXPECT_EQ(rows[run][2], std::to_string((run + 1) / 2)) << "the point's number";
    for (const size_t column : {3u, 4u}) {
        std::set<int> strata;
        for (size_t run = 1; run <= 12; run += 2) {
            EXPECT_EQ(rows[run][column], rows[run + 1][column]); // the repetitions of a point
            // The range's low end is taken off first: a num_tolvek of 37 gives (37 - 10) / 10 = 2.
            strata.insert((std::stoi(rows[run][column]) - (column == 3 ? 0 : 10)) / 10);
        }
        // Six points filling six different strata means none was used twice, since a repeat would
        // leave the set short.
        EXPECT_EQ(strata, (std::set<int>{0, 1, 2, 3, 4, 5})) << column;
    }
}

// Resume and shards take a design's rows from the journal: the parts merge into the unsplit
// experiment's files, and a changed file is refused.
TEST_F(Design_Run, ShardsMergeAndResumeRefusesAChangedDesign) {
    Write("d.csv", "num_eggs,num_tolvek\n2,20\n7,50\n4,35\n");
    // Both designs have three combinations, so with three repetitions there are nine runs and the
    // first shard takes five, the number checked after the resume.
    for (const std::string& design :
         {std::string("--design {D}/d.csv"),
          std::string("--sample lhs:3 --vary num_eggs=0..9 --vary num_tolvek=10..60")}) {
        const std::string e =
            "--seed 9 --ticks 100 --every 50 --repetitions 3 --same-seeds " + design;
        ASSERT_EQ(Sim(e + " --table {D}/whole.csv --summary {D}/whole_s.csv"), 0) << Err;
        ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv"), 0) << Err;
        ASSERT_EQ(Sim(e + " --shard 2/2 --table {D}/p2.csv"), 0) << Err;
        ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv --resume"), 0) << Err;
        EXPECT_EQ(Out.rfind("runs=5 ran=0 ", 0), 0u) << Out;
        ASSERT_EQ(Sim("--merge {D}/p1.csv {D}/p2.csv --table {D}/m.csv --summary {D}/m_s.csv"), 0)
            << Err;
        EXPECT_EQ(Slurp(Dir + "/m.csv"), Slurp(Dir + "/whole.csv")) << design;
        EXPECT_EQ(Slurp(Dir + "/m_s.csv"), Slurp(Dir + "/whole_s.csv")) << design;
        // The next experiment uses the same file names, so the journals of this one are cleared
        // away first.
        std::remove((Dir + "/p1.csv.journal").c_str());
        std::remove((Dir + "/p2.csv.journal").c_str());
    }
    const std::string e = "--seed 9 --ticks 100 --repetitions 3 --design {D}/d.csv";
    ASSERT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv"), 0) << Err;
    const std::string journal = Slurp(Dir + "/p1.csv.journal");
    // One number changes while the path, keys and row count stay the same, so only a comparison of
    // the rows themselves can notice it.
    Write("d.csv", "num_eggs,num_tolvek\n2,20\n7,51\n4,35\n");
    EXPECT_EQ(Sim(e + " --shard 1/2 --table {D}/p1.csv --resume"), 2);
    EXPECT_NE(Err.find("'--design-rows num_eggs,num_tolvek;2,20;7,51;4,35' where the journal has "
                       "'--design-rows num_eggs,num_tolvek;2,20;7,50;4,35'"),
              std::string::npos)
        << Err;
    // The refusal must not touch the journal, and the last command of this test resumes from it.
    EXPECT_EQ(Slurp(Dir + "/p1.csv.journal"), journal);
    // The rows count, not the file's name or form.
    Write("moved.csv", "\"num_eggs\",\"num_tolvek\"\r\n2,20\r\n7,50\r\n4,35\r\n");
    // Another name, quoted keys and CRLF line ends, but the same rows as the design the journal
    // was made with, so the resume is accepted.
    EXPECT_EQ(Sim("--seed 9 --ticks 100 --repetitions 3 --design {D}/moved.csv --shard 1/2 "
                  "--table {D}/p1.csv --resume"),
              0)
        << Err;
}

// Refused before any run: nothing is written, and the line says why.
struct Refused_Command {
    const char* name;
    const char* args; // {D} holds good.csv, bad.csv and empty.csv
    // The whole message without the program's name and the line end, compared exactly and not as a
    // prefix as in Refused_Case. A {D} in it is replaced by the folder.
    const char* message;
};

// Folder is already the test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class Design_Refused_Command : public sim_process::Folder,
                               public ::testing::WithParamInterface<Refused_Command> {};

TEST_P(Design_Refused_Command, ExitsTwoBeforeAnyRun) {
    std::ofstream(Dir + "/good.csv") << "num_eggs\n1\n2\n";
    std::ofstream(Dir + "/bad.csv") << "num_eggs,num_tolvek\n1,2\n3,x\n";
    // Opening the stream is enough to create a file of zero length.
    std::ofstream(Dir + "/empty.csv");
    // The literal is split so that \0 and 5 are not read as one octal escape, and the s suffix
    // keeps the zero byte and what follows it.
    std::ofstream(Dir + "/zero.csv") << "num_eggs,num_tolvek\n1,2\n3,4\0"
                                        "5\n"s;
    // Taken after the input files are made, so that any difference later comes from the command
    // itself, such as a summary file created too early.
    const std::string before = Listing();
    // Every case gets --seed, --ticks and --summary in front of its own arguments. That is why the
    // merge case is refused over --seed, though its own arguments do not give one.
    const sim_process::Result r =
        Run_Sim(In("--seed 1 --ticks 5 --summary {D}/s.csv " + std::string(GetParam().args)));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, Text_In("velbor-sim: " + std::string(GetParam().message) + "\n"));
    EXPECT_EQ(Listing(), before);
}

// Each case expects one particular message, so where a command breaks several rules the order of
// the checks counts too. In too_many_runs the two rows of good.csv times 600000 repetitions make
// 1200000 runs, over the limit of 1000000.
INSTANTIATE_TEST_SUITE_P(
    Table, Design_Refused_Command,
    ::testing::Values(
        Refused_Command{"design_with_vary", "--design {D}/good.csv --vary num_tolvek=1,2",
                        "option --design gives the combinations itself; leave out --vary"},
        Refused_Command{"design_missing", "--design {D}/none.csv",
                        "cannot read design file {D}/none.csv: No such file or directory"},
        Refused_Command{"design_folder", "--design {D}",
                        "cannot read design file {D}: it is a folder"},
        Refused_Command{"design_empty", "--design {D}/empty.csv",
                        "design {D}/empty.csv is empty: it needs a header of settings keys"},
        Refused_Command{"design_bad_cell", "--design {D}/bad.csv",
                        "design {D}/bad.csv: row 2 (line 3), column 2 (num_tolvek): 'x' is not a "
                        "32-bit integer"},
        // A zero byte does not cut the line short.
        Refused_Command{"design_zero_byte", "--design {D}/zero.csv",
                        "design {D}/zero.csv: row 2 (line 3), column 2 (num_tolvek): '4\\x005' "
                        "is not a 32-bit integer"},
        Refused_Command{"design_path_empty", "--design ''",
                        "option --design needs a non-empty path"},
        Refused_Command{"design_and_set", "--design {D}/good.csv --set num_eggs=3",
                        "settings key num_eggs is both in the design and fixed by --set"},
        Refused_Command{"design_and_sample",
                        "--design {D}/good.csv --sample lhs:3 --vary num_eggs=1..3",
                        "give one of --design, --sample and --design-rows"},
        Refused_Command{"sample_without_vary", "--sample lhs:3",
                        "option --sample needs the ranges to sample: --vary KEY=LOW..HIGH"},
        Refused_Command{"sample_with_list", "--sample lhs:3 --vary num_eggs=1,2",
                        "option --sample takes --vary KEY=LOW..HIGH, not 'num_eggs=1,2'"},
        Refused_Command{"sample_zero", "--sample lhs:0 --vary num_eggs=1..3",
                        "option --sample takes lhs:N with N from 1 to 1000000, not 'lhs:0'"},
        Refused_Command{"sample_huge", "--sample lhs:99999999999999999999 --vary num_eggs=1..3",
                        "option --sample takes lhs:N with N from 1 to 1000000, not "
                        "'lhs:99999999999999999999'"},
        Refused_Command{"sample_unknown_kind", "--sample random:3 --vary num_eggs=1..3",
                        "option --sample takes lhs:N, morris:R[:LEVELS] or sobol:N, not "
                        "'random:3'"},
        Refused_Command{"range_without_sample", "--vary num_eggs=1..3",
                        "option --vary: num_eggs=1..3 is a range for --sample lhs:N"},
        Refused_Command{"range_reversed", "--sample lhs:2 --vary num_eggs=5..3",
                        "option --vary: the range of num_eggs runs from 5 down to 3"},
        Refused_Command{"too_many_runs", "--design {D}/good.csv --repetitions 600000",
                        "the experiment has more than 1000000 runs"},
        // 2^63 x 2 wraps to no run at all in 64 bits.
        Refused_Command{"grid_runs_past_64_bits",
                        "--vary num_eggs=1,2 --repetitions 9223372036854775808",
                        "the experiment has more than 1000000 runs"},
        Refused_Command{"same_seeds_with_merge", "--merge {D}/good.csv --same-seeds",
                        "option --seed means nothing in a merge of shards: the parts hold the "
                        "experiment"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
