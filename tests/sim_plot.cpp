// The experiment's chart: its panels, title and legend, its formats and sizes, and the options
// that shape it refused when wrong. Structure is checked, never pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/design_plot.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_report.h"
#include "sim/run/chart_text.h"
#include "tests/sim_process.h"

namespace {
// One row of the panel count test. The options are added to a base command that varies num_eggs
// over two values, and panels is the count the finished chart must have.
struct Panel_Case {
    const char* name;
    // The word KM stands for the survival file's path, because the table below has no access to a
    // test's folder; the test swaps it for Dir + "/km.csv".
    std::vector<std::string> options;
    size_t panels;
};

class Chart_Panels : public sim_process::Folder,
                     public ::testing::WithParamInterface<Panel_Case> {};

// No simulation runs here. The options are parsed into a plan, the report is opened on it, four
// made-up run records are added and Finish is called, and only then is the chart read back. The
// checks therefore depend on the plan and the report alone.
TEST_P(Chart_Panels, OnePerMetricChosenAndOneForTheSurvival) {
    const Panel_Case& c = GetParam();
    // Two values of num_eggs times two repetitions make four runs, and 10 ticks sampled every 5
    // give rows at ticks 0, 5 and 10. The records built below must agree with these numbers.
    std::vector<std::string> args = {"--seed",        "50", "--ticks", "10",
                                     "--every",       "5",  "--vary",  "num_eggs=3,6",
                                     "--repetitions", "2",  "--plot",  Dir + "/c.png"};
    for (const std::string& o : c.options)
        args.push_back(o == "KM" ? Dir + "/km.csv" : o);
    TSim_Options options;
    const TResult parsed = Parse_Sim_Options(args, options);
    ASSERT_TRUE(parsed) << parsed.Message();
    const TExperiment_Plan plan(options);
    // The fourth path is the chart's and the fifth the survival file's. The survival path comes
    // from the parsed options, so that it follows each case's own options.
    TExperiment_Report report(plan, {"", "", "", Dir + "/c.png", options.Experiment.Survival_Path});
    ASSERT_TRUE(report.Open());
    // Runs are numbered from 1 and all four of the plan are added before Finish.
    for (uint64_t run = 1; run <= 4; ++run) {
        TRun_Record r{run, 10, false, {}};
        // Each row's value is the run's number plus the tick, so run 4 has 4, 9 and 14, and no two
        // runs have the same curve.
        for (uint64_t t : {0, 5, 10})
            r.Rows.push_back({t, int32_t(run + t)});
        ASSERT_TRUE(report.Add(r));
    }
    ASSERT_TRUE(report.Finish());
    // An assertion and not an expectation, since the next lines go through the pointer.
    ASSERT_NE(report.Plot(), nullptr);
    EXPECT_EQ(report.Plot()->Panel_Count(), c.panels);
    // Four panels double as the sign that the case has an --until, as the survival case is the
    // only row with either. A new row with four panels and no --until would need its own expected
    // title.
    EXPECT_EQ(report.Plot()->Title(), std::string("num_eggs 3, 6: 2 runs each, 10 ticks") +
                                          (c.panels == 4 ? ", until living_ants=0" : ""));
}

// Without --plot-metrics there are three panels, and the survival curve adds a fourth. With
// --plot-metrics the count is that of the metrics named, whatever case they are written in.
INSTANTIATE_TEST_SUITE_P(
    Options, Chart_Panels,
    ::testing::Values(Panel_Case{"default", {}, 3},
                      Panel_Case{"one_metric", {"--plot-metrics", "eggs_lying"}, 1},
                      Panel_Case{"survival", {"--until", "living_ants=0", "--survival", "KM"}, 4},
                      Panel_Case{
                          "metrics_in_any_case", {"--plot-metrics", "HILL_SIZE,woods_lying"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the format test. The check is a plain function pointer, so a lambda given for it
// cannot capture anything; whatever it needs must be in the bytes.
struct Format_Case {
    const char* name;
    const char* file;
    const char* options;
    std::string (*check)(const std::string& bytes); // empty when the bytes are right
};

// A PNG's width and height from its header.
std::pair<uint32_t, uint32_t> Png_Size(const std::string& b) {
    // Reads four bytes as a big-endian number: 0, 0, 6, 64 give 6 * 256 + 64 = 1600. The cast to
    // uint8_t comes first because a plain char may be signed, and a byte above 127 would then
    // spread its sign over the higher bits.
    auto at = [&](size_t i) {
        return uint32_t(uint8_t(b[i])) << 24 | uint32_t(uint8_t(b[i + 1])) << 16 |
               uint32_t(uint8_t(b[i + 2])) << 8 | uint32_t(uint8_t(b[i + 3]));
    };
    // The width is at byte 16 and the height at byte 20, so bytes up to 23 are read. Shorter input
    // gives 0 x 0, which matches no expected size, so a cut-off file fails its check and is not
    // read out of bounds. The PNG signature is not looked at here.
    return b.size() > 24 ? std::pair{at(16), at(20)} : std::pair{0u, 0u};
}

// Returns the first missing piece by name, so that a failure says what is absent. The words
// between > and < must be the whole content of an element, not part of a longer text. They are
// tied to the command in FollowTheExtension: changing its values, ticks or repetitions changes the
// title and legend expected here.
std::string Svg_Has_Its_Words(const std::string& b) {
    for (const char* word :
         {"<svg", "viewBox=\"0 0 1600 900\"",
          "<title>num_tolvek 20, 35: 3 runs each, 200 ticks, until living_ants>=40</title>",
          ">living ants (ants)<", ">woods in the hill (woods)<", ">hill diameter (pixels)<",
          ">num_tolvek=20<", ">num_tolvek=35<", "Kaplan-Meier", "one standard deviation"})
        if (b.find(word) == std::string::npos) return std::string("no ") + word;
    return "";
}

// The folder base supplies Dir and the parameter interface the row. The alias after it gives the
// test that takes no parameter a suite of its own.
class Chart_Formats : public sim_process::Folder,
                      public ::testing::WithParamInterface<Format_Case> {};
using Chart_Formats_Base = sim_process::Folder;

TEST_P(Chart_Formats, FollowTheExtension) {
    const Format_Case& c = GetParam();
    // Only the text inside In has its {D} replaced: the file name and the case's options are added
    // afterwards, so a {D} in a row's options would stay as it is. The quotes around >= keep a
    // shell that reads the line from taking it for a redirection.
    const sim_process::Result r = sim_process::Run_Sim(
        In("--seed 41 --ticks 200 --set num_vetvicek=40 --vary num_tolvek=20,35 --repetitions 3 "
           "--every 50 --until living_ants'>='40 --survival {D}/km.csv --plot {D}/") +
        c.file + " " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing the check's answer with the empty string makes the failure message print the
    // reason it gave.
    EXPECT_EQ(c.check(Slurp(Dir + "/" + c.file)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, Chart_Formats,
    ::testing::Values(
        Format_Case{"svg", "c.svg", "", Svg_Has_Its_Words},
        Format_Case{"svg_any_case", "c.SVG", "", Svg_Has_Its_Words},
        Format_Case{"pdf", "c.pdf", "--band minmax",
                    [](const std::string& b) {
                        // Searching backwards from position 0 can only match at the very start, so
                        // this is a starts-with test. The end marker may be anywhere, as bytes can
                        // follow it.
                        return b.rfind("%PDF-", 0) == 0 && b.find("%%EOF") != std::string::npos
                                   ? ""
                                   : std::string("no PDF");
                    }},
        Format_Case{"png", "c.png", "--band ci",
                    [](const std::string& b) {
                        // The hex escape ends at the P, which is no hex digit, so the string is
                        // the byte 0x89 followed by PNG. The signature is tested here because
                        // Png_Size reads the numbers without it.
                        return b.rfind("\x89PNG", 0) == 0 && Png_Size(b) == std::pair{1600u, 900u}
                                   ? ""
                                   : std::string("no 1600 x 900 PNG");
                    }},
        // Twice the pixels each way for a higher DPI, the same drawing.
        Format_Case{
            "png_scaled", "c.png", "--plot-size 1000x600@2",
            [](const std::string& b) {
                // The size is in drawing units and the number after @ multiplies the pixels: 1000
                // * 2 by 600 * 2 is 2000 x 1200.
                return Png_Size(b) == std::pair{2000u, 1200u} ? "" : std::string("not 2000 x 1200");
            }},
        Format_Case{"svg_sized", "c.svg", "--plot-size 1000x600@2",
                    [](const std::string& b) {
                        // An SVG's view box keeps the 1000 x 600 asked for, as the scale of 2 does
                        // not enter its coordinates.
                        return b.find("viewBox=\"0 0 1000 600\"") != std::string::npos
                                   ? ""
                                   : std::string("not 1000 x 600");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A single run's chart follows the extension too, and the same run gives the same bytes, a PDF
// included (its creation date is fixed, so a re-run from the record is byte for byte).
TEST_F(Chart_Formats_Base, ASingleRunsChartFollowsTheExtensionAndRepeatsToTheByte) {
    // The check follows the same rule as in Format_Case: an empty answer means the bytes are
    // right.
    struct Case {
        const char* file;
        std::string (*check)(const std::string& bytes);
    };
    const Case cases[] = {
        {"r.png",
         [](const std::string& b) {
             // With no --plot-size a single run's chart is 960 x 540, where an experiment's is
             // 1600 x 900.
             return Png_Size(b) == std::pair{960u, 540u} ? "" : std::string("no 960 x 540 PNG");
         }},
        {"r.svg",
         [](const std::string& b) {
             return b.find("viewBox=\"0 0 960 540\"") != std::string::npos &&
                            b.find(">living ants<") != std::string::npos
                        ? ""
                        : std::string("no 960 x 540 SVG with its legend");
         }},
        {"r.pdf",
         [](const std::string& b) {
             // The date is the start of 1970, matched down to the seconds; whatever follows them,
             // such as a time zone, is left open.
             return b.rfind("%PDF-", 0) == 0 &&
                            b.find("/CreationDate (D:19700101000000") != std::string::npos
                        ? ""
                        : std::string("no PDF with a fixed date");
         }},
    };
    for (const Case& c : cases) {
        std::string first;
        // Both rounds write the same file name, so the first round's bytes are kept in memory
        // before the second run replaces them.
        for (int time = 0; time < 2; ++time) {
            std::string err;
            // The file name is given without a folder, as the program is run in Dir.
            ASSERT_EQ(sim_process::Run_In(
                          Dir, std::string("--seed 2 --ticks 30 --no-draw --plot ") + c.file, &err),
                      0)
                << c.file << ": " << err;
            const std::string bytes = Slurp(Dir + "/" + c.file);
            EXPECT_EQ(c.check(bytes), "") << c.file;
            if (time == 0)
                first = bytes;
            else
                EXPECT_EQ(bytes, first) << c.file << " differs from one run to the next";
        }
    }
}

// One command that must be refused. The args may hold {D} for the folder, and says is a part of
// the message, so the rest of the wording can change without breaking the row.
struct Refused_Case {
    const char* name;
    const char* args;
    const char* says;
};

class Chart_Refused : public sim_process::Folder,
                      public ::testing::WithParamInterface<Refused_Case> {};

// Refused before any run with one line; nothing is written.
TEST_P(Chart_Refused, BeforeAnyRun) {
    const Refused_Case& c = GetParam();
    const sim_process::Result r = sim_process::Run_Sim(In(c.args));
    // Exit status 2 is how a refusal is told from a run that was done, which ends with 0.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The folder must still be empty, so neither the chart nor a table named in the args may be
    // created before the options have been checked.
    EXPECT_EQ(Listing(), "");
}

// Shared by the whole experiment and its shards in the merge test. The space at the end lets
// further options be joined straight on.
constexpr const char* E = "--seed 1 --ticks 10 --runs 2 ";

// The less obvious rows: a trailing comma leaves an empty metric name, which is refused and not
// skipped; hill_size and HILL_SIZE are the same metric, so they count as twice; 8000 x 8000 is 64
// million pixels, over the 40 million allowed; the size of twenty nines is beyond 64 bits and must
// be refused, not wrapped to a small number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chart_Refused,
    ::testing::Values(
        Refused_Case{"other_extension", "--seed 1 --runs 2 --plot {D}/c.jpg",
                     "writes a .png, .svg or .pdf file, not '"},
        Refused_Case{"single_run_band", "--ticks 5 --plot {D}/c.png --band ci",
                     "option --band means nothing in a single run; it is for an experiment"},
        Refused_Case{"band_without_plot", "--seed 1 --runs 2 --table {D}/t.csv --band ci",
                     "shape an experiment's --plot"},
        Refused_Case{"unknown_band", "--seed 1 --runs 2 --plot {D}/c.png --band iqr",
                     "takes sd, ci or minmax, not 'iqr'"},
        Refused_Case{"unknown_metric", "--seed 1 --runs 2 --plot {D}/c.png --plot-metrics ants",
                     "unknown metric 'ants' (one of living_ants, ants_in_array,"},
        Refused_Case{"empty_metric", "--seed 1 --runs 2 --plot {D}/c.png --plot-metrics hill_size,",
                     "unknown metric ''"},
        Refused_Case{"metric_twice",
                     "--seed 1 --runs 2 --plot {D}/c.png --plot-metrics hill_size,HILL_SIZE",
                     "hill_size is named twice"},
        Refused_Case{"size_too_small", "--seed 1 --runs 2 --plot {D}/c.png --plot-size 100x900",
                     "not '100x900'"},
        Refused_Case{"size_too_many_pixels",
                     "--seed 1 --runs 2 --plot {D}/c.png --plot-size 8000x8000", "40 million"},
        Refused_Case{"size_huge",
                     "--seed 1 --runs 2 --plot {D}/c.png --plot-size 99999999999999999999x9",
                     "--plot-size"},
        Refused_Case{"scale_too_large", "--seed 1 --runs 2 --plot {D}/c.png --plot-size 1600x900@5",
                     "not '1600x900@5'"},
        Refused_Case{"scale_not_a_number",
                     "--seed 1 --runs 2 --plot {D}/c.png --plot-size 1600x900@two", "--plot-size"},
        Refused_Case{"size_empty", "--seed 1 --runs 2 --plot {D}/c.png --plot-size ''",
                     "--plot-size"},
        Refused_Case{"chart_is_a_folder", "--seed 1 --repetitions 2 --plot {D}/",
                     "--plot: cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

class Merged_Chart : public sim_process::Folder {};

// Split in shards and merged, the chart is the unsplit experiment's, with the merge's options.
TEST_F(Merged_Chart, IsTheUnsplitExperimentsChart) {
    // The options are kept in two halves because the shards take only the experiment's and the
    // merge only the chart's, while the unsplit run takes both. A chart option put in the first
    // half would reach the shards, which write tables and no chart.
    const std::string experiment = std::string(E) + "--every 5 --vary num_tolvek=10,30 ";
    const std::string chart = "--plot-metrics hill_woods --band minmax --plot-size 800x600 ";
    ASSERT_EQ(sim_process::Run_Sim(In(experiment + chart + "--plot {D}/whole.svg")).status, 0);
    // The first character of the shard names its table, so 1/2 writes p1.csv and 2/2 writes
    // p2.csv, the two files merged below.
    for (const char* shard : {"1/2", "2/2"})
        ASSERT_EQ(sim_process::Run_Sim(
                      In(experiment + "--shard " + shard + " --table {D}/p" + shard[0] + ".csv"))
                      .status,
                  0);
    const sim_process::Result r =
        sim_process::Run_Sim(In("--merge {D}/p1.csv {D}/p2.csv " + chart + "--plot {D}/m.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole files are compared, so the title, the legend and every coordinate have to come out
    // the same from the merged tables.
    EXPECT_EQ(Slurp(Dir + "/m.svg"), Slurp(Dir + "/whole.svg"));
    // Two files that are equal but empty or wrong would pass the comparison above; this shows that
    // the chosen metric was really drawn.
    EXPECT_NE(Slurp(Dir + "/m.svg").find(">woods in the hill (woods)<"), std::string::npos);
}
} // namespace

namespace {
// The texts of an SVG's text elements, in order.
std::vector<std::string> Svg_Texts(const std::string& svg) {
    std::vector<std::string> texts;
    // Each round goes on from the closing tag of the last one. That tag begins with a slash after
    // its bracket, so it is not found again as an opening.
    for (size_t at = 0; (at = svg.find("<text", at)) != std::string::npos;) {
        // The content starts after the bracket that ends the opening tag, so attributes are
        // dropped. It is returned raw: entities are not decoded and inner tags would stay in.
        const size_t open = svg.find('>', at), close = svg.find("</text>", at);
        if (open == std::string::npos || close == std::string::npos) break;
        texts.push_back(svg.substr(open + 1, close - open - 1));
        at = close;
    }
    return texts;
}

// Counts the texts that are equal to the given one as a whole: "roz_velbor" does not count
// "roz_velbor, num_vetvicek".
size_t Count_Of(const std::vector<std::string>& texts, const std::string& text) {
    return size_t(std::count(texts.begin(), texts.end(), text));
}

// Counts places where the part occurs, without overlap, as the search moves on by its full length.
// The part must not be empty, or the search would never move.
size_t Count_Of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

// The WxH after "the smallest size that works ... is " in a refusal, or "" when there is none.
std::string Named_Size(const std::string& err) {
    const std::string says = "the smallest size that works";
    const size_t at = err.find(says);
    if (at == std::string::npos) return "";
    // The search starts at the phrase and not at the front, because the message has an earlier "
    // is " in "a legend of 9 is too small to read".
    const size_t is = err.find(" is ", at);
    if (is == std::string::npos) return "";
    // The four characters of " is " are skipped. From "at width 320 is 320x700." the loop then
    // takes digits and x and stops at the full stop, giving 320x700.
    const size_t from = is + 4;
    size_t to = from;
    // The cast is needed because isdigit is undefined for a negative char.
    while (to < err.size() && (std::isdigit(static_cast<unsigned char>(err[to])) || err[to] == 'x'))
        ++to;
    return err.substr(from, to - from);
}

struct Small_Case {
    const char* name;
    const char* experiment; // with {D} for the folder
    const char* size;       // given to --plot-size, or "" for the default
    const char* says;       // part of the refusal
};

class Chart_Too_Small : public sim_process::Folder,
                        public ::testing::WithParamInterface<Small_Case> {};

// A size too small for the chart is refused before any run, naming the smallest that works:
// that size is taken, and one pixel less of it is refused again.
TEST_P(Chart_Too_Small, IsRefusedNamingTheSmallestThatWorks) {
    const Small_Case& c = GetParam();
    // Every attempt differs in its size alone. An empty size leaves --plot-size out altogether,
    // which tests the program's default, and {D} is replaced in the experiment's options as well,
    // since In gets the whole line.
    const auto run = [&](const std::string& size) {
        return sim_process::Run_Sim(In(std::string(c.experiment) + " --plot {D}/c.svg" +
                                       (size.empty() ? "" : " --plot-size " + size)));
    };
    const sim_process::Result refused = run(c.size);
    ASSERT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
    // One newline means the refusal is a single line.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    // This has to come before the accepted run below, which writes the chart into the same folder.
    EXPECT_EQ(Listing(), "") << "written before the refusal";
    const std::string named = Named_Size(refused.err);
    ASSERT_NE(named, "") << refused.err;
    // The first stoi stops at the x, so 320x700 gives 320, and the part after the x gives 700.
    // Both rely on the name not being empty, as asserted above.
    const int width = std::stoi(named), height = std::stoi(named.substr(named.find('x') + 1));

    const sim_process::Result taken = run(named);
    ASSERT_EQ(taken.status, 0) << named << ": " << taken.err;
    EXPECT_NE(
        Slurp(Dir + "/c.svg")
            .find("viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\""),
        std::string::npos);
    // One pixel less in height must fail at the same width, which proves that the named height is
    // the least and not merely one that fits.
    std::vector<std::string> less = {std::to_string(width) + "x" + std::to_string(height - 1)};
    // The width was raised from the one asked for: narrower does not do either.
    const std::string asked = *c.size ? c.size : "1600x900";
    // When the width is the one asked for, a narrower chart might still fit with more height, so
    // nothing is claimed about it. Only a width that was raised is tried at one pixel less.
    if (width != std::stoi(asked))
        less.push_back(std::to_string(width - 1) + "x" + std::to_string(height));
    for (const std::string& size : less) {
        const sim_process::Result again = run(size);
        EXPECT_EQ(again.status, 2) << size << " is smaller than " << named;
        // The smaller attempt must name the same size again, so following the advice leads to one
        // answer and not to a moving one.
        EXPECT_EQ(Named_Size(again.err), named) << again.err;
    }
}

// Three values times three make nine combinations, hence the legend of 9 in the refusal. The
// legend test uses the same grid, with its values listed in Values_3x3.
constexpr const char* Grid_3x3 = "--seed 3 --ticks 20 --every 10 --vary roz_velbor=20,30,40 "
                                 "--vary num_vetvicek=20,40,60 --quiet";

// Each row makes another part the one that needs room: a legend, the survival panel, a colour
// scale for 4 * 4 = 16 combinations, eight metrics at the default size, or five inputs of a
// design, whose message speaks of panels alone.
INSTANTIATE_TEST_SUITE_P(
    Charts, Chart_Too_Small,
    ::testing::Values(
        Small_Case{"grid_at_the_least_size", Grid_3x3, "320x320",
                   "a chart of 3 panels and a legend of 9 is too small to read at --plot-size "
                   "320x320; the smallest size that works at width 320 is "},
        Small_Case{"too_low_for_its_width", Grid_3x3, "1600x400", "at width 1600 is 1600x"},
        Small_Case{"survival_panel",
                   "--seed 3 --ticks 20 --vary num_tolvek=5,30 --repetitions 2 "
                   "--until living_ants=0 --survival {D}/km.csv --quiet",
                   "900x420", "a chart of 4 panels and a legend of 3"},
        Small_Case{"colour_scale",
                   "--seed 3 --ticks 10 --vary num_tolvek=5,10,15,20 --vary num_eggs=1,3,5,7 "
                   "--quiet",
                   "320x320", "3 panels and a colour scale is too small"},
        Small_Case{"every_metric_at_the_default_size",
                   "--seed 3 --ticks 10 --vary num_tolvek=5,30 --plot-metrics "
                   "living_ants,ants_in_array,hill_woods,hill_size,woods_carried,woods_lying,"
                   "eggs_lying,eggs_carried --quiet",
                   "", "too small to read at the default size 1600x900"},
        Small_Case{
            "design_of_five_inputs",
            "--seed 3 --ticks 10 --vary roz_velbor=20..40 --vary num_vetvicek=10..60 "
            "--vary num_tolvek=10..40 --vary num_eggs=1..9 --vary positon_ant_hill_x=100..500 "
            "--sample lhs:6 --quiet",
            "320x320", "a chart of 5 panels is too small"}),
    [](const auto& info) { return std::string(info.param.name); });

// One experiment at one size, with the legend texts its chart must hold. The size is always passed
// on, so unlike in Small_Case it cannot be left empty for the default.
struct Legend_Case {
    const char* name;
    const char* experiment;
    const char* size;
    // Each combination's entry, all of its values in it.
    std::vector<std::string> entries;
    const char* heading; // the keys above entries of values alone, or ""
};

class Chart_Legend : public sim_process::Folder,
                     public ::testing::WithParamInterface<Legend_Case> {};

// Every combination's entry holds each of its values, however narrow the chart.
TEST_P(Chart_Legend, NamesEveryValueOfEveryCombination) {
    const Legend_Case& c = GetParam();
    const sim_process::Result r = sim_process::Run_Sim(
        In(std::string(c.experiment) + " --plot {D}/c.svg --plot-size " + c.size));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> texts = Svg_Texts(Slurp(Dir + "/c.svg"));
    // Exactly one match of the whole text: an entry that was shortened, split over two texts or
    // drawn twice fails.
    for (const std::string& entry : c.entries)
        EXPECT_EQ(Count_Of(texts, entry), 1u) << "no legend entry '" << entry << "'";
    if (*c.heading) {
        EXPECT_EQ(Count_Of(texts, c.heading), 1u) << "no heading " << c.heading;
    }
    // A legend that gives up and ends in a count of what is left would hold the word "more". All
    // texts are searched, so no title or label in these cases may use the word either.
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("more"), std::string::npos) << "a legend cut short: " << t;
}

// The values stand in the order of the --vary options, so "20, 40" is roz_velbor 20 with
// num_vetvicek 40.
const std::vector<std::string> Values_3x3 = {"20, 20", "20, 40", "20, 60", "30, 20", "30, 40",
                                             "30, 60", "40, 20", "40, 40", "40, 60"};

// With two keys the entries hold only values and the keys go in a heading. In the two smaller
// charts the heading is broken after the comma, so its first text is "roz_velbor," alone. With one
// key each entry is key=value and no heading is expected.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Chart_Legend,
    ::testing::Values(
        Legend_Case{"grid_3x3_wide", Grid_3x3, "1600x900", Values_3x3, "roz_velbor, num_vetvicek"},
        Legend_Case{"grid_3x3_talk", Grid_3x3, "800x600", Values_3x3, "roz_velbor,"},
        Legend_Case{"grid_3x3_narrow", Grid_3x3, "320x992", Values_3x3, "roz_velbor,"},
        // Under the panels, in columns.
        Legend_Case{"one_key_legend_below",
                    "--seed 3 --ticks 20 --every 10 --vary num_vet_v_velbor=1,2,3 --quiet",
                    "400x900",
                    {"num_vet_v_velbor=1", "num_vet_v_velbor=2", "num_vet_v_velbor=3"},
                    ""},
        Legend_Case{"one_key_as_ever",
                    "--seed 3 --ticks 20 --every 10 --vary num_tolvek=5,30 --quiet",
                    "1600x900",
                    {"num_tolvek=5", "num_tolvek=30"},
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One grid of combinations and what must explain its colours: a number of legend entries, or the
// key of a colour scale.
struct Many_Case {
    const char* name;
    const char* vary;
    size_t entries; // legend entries of combinations; 0 for a colour scale
    const char* scale_key;
};

class Chart_Many_Combinations : public sim_process::Folder,
                                public ::testing::WithParamInterface<Many_Case> {};

// Past twelve combinations the series are shaded by a scale of one key, with no legend entry.
TEST_P(Chart_Many_Combinations, GetAColourScaleInsteadOfALegend) {
    const Many_Case& c = GetParam();
    const sim_process::Result r = sim_process::Run_Sim(
        In(std::string("--seed 3 --ticks 10 --every 5 --quiet ") + c.vary + " --plot {D}/c.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> texts = Svg_Texts(Slurp(Dir + "/c.svg"));
    size_t entries = 0;
    // Legend entries of one key are told by their equals sign. This works because no command here
    // has an --until, whose condition would put such a sign in the title too.
    for (const std::string& t : texts)
        entries += t.find('=') != std::string::npos;
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(Count_Of(texts, std::string("colour: ") + c.scale_key), *c.scale_key ? 1u : 0u);
}

// Twelve and thirteen values stand on either side of the limit. The 4 by 5 grid has 20
// combinations and takes num_tolvek, which has five levels to num_eggs' four; at 5 by 5 the levels
// tie and the key given first is taken.
INSTANTIATE_TEST_SUITE_P(
    Grids, Chart_Many_Combinations,
    ::testing::Values(
        Many_Case{"twelve", "--vary num_tolvek=1,2,3,4,5,6,7,8,9,10,11,12", 12, ""},
        Many_Case{"thirteen", "--vary num_tolvek=1,2,3,4,5,6,7,8,9,10,11,12,13", 0, "num_tolvek"},
        // Shaded by the key of the most levels.
        Many_Case{"grid_4x5", "--vary num_eggs=1,2,3,4 --vary num_tolvek=1,2,3,4,5", 0,
                  "num_tolvek"},
        Many_Case{"grid_5x4_first_key_ties_first",
                  "--vary num_eggs=1,2,3,4,5 --vary num_tolvek=1,2,3,4,5", 0, "num_eggs"}),
    [](const auto& info) { return std::string(info.param.name); });

// One design, the inputs that must each title a panel, and its number of design points, which is
// not its number of runs.
struct Design_Case {
    const char* name;
    const char* design;
    std::vector<std::string> inputs;
    size_t points;
};

class Design_Chart : public sim_process::Folder,
                     public ::testing::WithParamInterface<Design_Case> {};

// A design's chart has a scatter panel per input, titled by it, with a point per design point.
TEST_P(Design_Chart, HasOnePanelPerInput) {
    const Design_Case& c = GetParam();
    const sim_process::Result r = sim_process::Run_Sim(
        In(std::string("--seed 3 --ticks 10 --repetitions 2 --quiet --plot-metrics hill_size ") +
           c.design + " --plot {D}/c.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = Slurp(Dir + "/c.svg");
    const std::vector<std::string> texts = Svg_Texts(svg);
    for (const std::string& input : c.inputs)
        EXPECT_EQ(Count_Of(texts, input), 1u) << "no panel for " << input;
    // Every point is drawn once in each panel: three inputs with seven points make 21 circles. The
    // two repetitions of the command do not double this, so a point stands for all the runs of its
    // design point.
    EXPECT_EQ(Count_Of(svg, "<circle"), c.inputs.size() * c.points);
    // A chart over time would label its axis with the tick; here the axes are the inputs.
    EXPECT_EQ(Count_Of(texts, "tick"), 0u) << "a chart over the ticks";
    EXPECT_NE(svg.find("hill diameter (pixels) at the last tick"), std::string::npos);
}

// In --design-rows the first part names the keys and each later part is one point, so
// 'num_eggs;1;5' has two points. For the sampled design the count is the number after lhs.
INSTANTIATE_TEST_SUITE_P(
    Designs, Design_Chart,
    ::testing::Values(
        Design_Case{"rows_of_two_keys",
                    "--design-rows 'roz_velbor,num_tolvek;20,10;30,10;30,20'",
                    {"roz_velbor", "num_tolvek"},
                    3},
        Design_Case{"one_key", "--design-rows 'num_eggs;1;5'", {"num_eggs"}, 2},
        Design_Case{"latin_hypercube",
                    "--vary roz_velbor=20..40 --vary num_vetvicek=10..60 --vary num_tolvek=10..40 "
                    "--sample lhs:7",
                    {"roz_velbor", "num_vetvicek", "num_tolvek"},
                    7}),
    [](const auto& info) { return std::string(info.param.name); });

using Design_Chart_Notes = sim_process::Folder;

// An input's note, a sensitivity index say, goes in its panel's title, in room that may be kept
// for it before it is known; each design point is one point of every panel, and the chart,
// built from the report, is the design's.
TEST_F(Design_Chart_Notes, GoInThePanelsTitleInTheRoomKeptForThem) {
    TDesign_Plot plot("t", "s", {900, 600, 1}, {"roz_velbor", "num_tolvek"}, "pixels");
    // The points are (20, 30), (30, 20) and (40, 10), one coordinate for each input, which makes
    // the six circles counted below in two panels.
    for (int32_t v : {20, 30, 40})
        plot.Add_Point({v, 50 - v}, double(v));
    // Panels are counted from 0, so the note belongs to num_tolvek and the first title must stay
    // bare.
    plot.Set_Note(1, "S1 0.27 [0.21, 0.33]");
    EXPECT_EQ(plot.Panel_Title(0), "roz_velbor");
    EXPECT_EQ(plot.Panel_Title(1), "num_tolvek: S1 0.27 [0.21, 0.33]");
    std::string svg;
    ASSERT_TRUE(plot.Render(TChart_Format::Svg, svg));
    const std::vector<std::string> texts = Svg_Texts(svg);
    EXPECT_EQ(Count_Of(texts, "roz_velbor"), 1u);
    EXPECT_EQ(Count_Of(texts, "num_tolvek: S1 0.27 [0.21, 0.33]"), 1u);
    EXPECT_EQ(Count_Of(svg, "<circle"), 6u);

    // Room kept for a note before it is known is the room the note takes once it is.
    const std::string note = "S1 0.270 [0.210, 0.330], ST 0.300 [0.250, 0.350]";
    // Finds the least height at width 400 by asking the plot whether given sizes fit, so the
    // answer depends on the plot's content and not on the size it was built with.
    const auto least_height = [](const TDesign_Plot& p) {
        return Smallest_Fitting([&](int w, int h) { return p.Fits(w, h); }, 400)->second;
    };
    TDesign_Plot kept("t", "s", {400, 400, 1}, {"roz_velbor", "num_tolvek"}, "pixels");
    // Measured before the room is reserved, to have something to compare with.
    const int bare = least_height(kept);
    kept.Reserve_Note(note);
    const int reserved = least_height(kept);
    // Shows that the note really costs height at this width; without that, the equalities below
    // would hold even if reserving did nothing.
    EXPECT_GT(reserved, bare);
    kept.Set_Note(0, note);
    kept.Set_Note(1, note);
    // Filling in both notes must not outgrow the reserved height, so a size accepted beforehand
    // stays good.
    EXPECT_TRUE(kept.Fits(400, reserved));
    TDesign_Plot noted("t", "s", {400, 400, 1}, {"roz_velbor", "num_tolvek"}, "pixels");
    noted.Set_Note(0, note);
    noted.Set_Note(1, note);
    // A plot that got its notes with no reservation needs the same height, so the reservation is
    // neither short nor wasteful.
    EXPECT_EQ(least_height(noted), reserved);

    TSim_Options options;
    ASSERT_TRUE(Parse_Sim_Options({"--seed", "5", "--ticks", "10", "--design-rows",
                                   "num_eggs,num_tolvek;1,10;1,20;5,20", "--plot", Dir + "/c.png"},
                                  options));
    const TExperiment_Plan plan(options);
    TExperiment_Report report(plan, {"", "", "", Dir + "/c.png"});
    ASSERT_TRUE(report.Open());
    // One run for each of the three design rows, with values at tick 0 and at the last tick 10.
    for (uint64_t run = 1; run <= 3; ++run)
        ASSERT_TRUE(report.Add({run, 10, false, {{0, 1}, {10, int32_t(run)}}}));
    ASSERT_TRUE(report.Finish());
    // For a design the report builds the scatter chart in place of the one over the ticks, so
    // exactly one of the two pointers is set.
    EXPECT_EQ(report.Plot(), nullptr);
    ASSERT_NE(report.Design_Plot(), nullptr);
    EXPECT_EQ(report.Design_Plot()->Panel_Count(), 2u);
    EXPECT_EQ(report.Design_Plot()->Point_Count(), 3u);
}
} // namespace
