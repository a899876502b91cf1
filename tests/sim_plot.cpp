// The experiment's chart: its panels, title and legend, its formats and sizes, and the options
// that shape it refused when wrong. Structure is checked, never pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_report.h"
#include "tests/sim_process.h"

namespace {
struct Panel_Case {
    const char* name;
    std::vector<std::string> options;
    size_t panels;
};

class Chart_Panels : public sim_process::Folder,
                     public ::testing::WithParamInterface<Panel_Case> {};

TEST_P(Chart_Panels, OnePerMetricChosenAndOneForTheSurvival) {
    const Panel_Case& c = GetParam();
    std::vector<std::string> args = {"--seed",        "50", "--ticks", "10",
                                     "--every",       "5",  "--vary",  "num_eggs=3,6",
                                     "--repetitions", "2",  "--plot",  Dir + "/c.png"};
    for (const std::string& o : c.options)
        args.push_back(o == "KM" ? Dir + "/km.csv" : o);
    TSim_Options options;
    const TResult parsed = Parse_Sim_Options(args, options);
    ASSERT_TRUE(parsed) << parsed.Message();
    const TExperiment_Plan plan(options);
    TExperiment_Report report(plan, {"", "", "", Dir + "/c.png", options.Experiment.Survival_Path});
    ASSERT_TRUE(report.Open());
    for (uint64_t run = 1; run <= 4; ++run) {
        TRun_Record r{run, 10, false, {}};
        for (uint64_t t : {0, 5, 10})
            r.Rows.push_back({t, int32_t(run + t)});
        ASSERT_TRUE(report.Add(r));
    }
    ASSERT_TRUE(report.Finish());
    ASSERT_NE(report.Plot(), nullptr);
    EXPECT_EQ(report.Plot()->Panel_Count(), c.panels);
    EXPECT_EQ(report.Plot()->Title(), std::string("num_eggs 3, 6: 2 runs each, 10 ticks") +
                                          (c.panels == 4 ? ", until living_ants=0" : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Options, Chart_Panels,
    ::testing::Values(Panel_Case{"default", {}, 3},
                      Panel_Case{"one_metric", {"--plot-metrics", "eggs_lying"}, 1},
                      Panel_Case{"survival", {"--until", "living_ants=0", "--survival", "KM"}, 4},
                      Panel_Case{
                          "metrics_in_any_case", {"--plot-metrics", "HILL_SIZE,woods_lying"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct Format_Case {
    const char* name;
    const char* file;
    const char* options;
    std::string (*check)(const std::string& bytes); // empty when the bytes are right
};

// A PNG's width and height from its header.
std::pair<uint32_t, uint32_t> Png_Size(const std::string& b) {
    auto at = [&](size_t i) {
        return uint32_t(uint8_t(b[i])) << 24 | uint32_t(uint8_t(b[i + 1])) << 16 |
               uint32_t(uint8_t(b[i + 2])) << 8 | uint32_t(uint8_t(b[i + 3]));
    };
    return b.size() > 24 ? std::pair{at(16), at(20)} : std::pair{0u, 0u};
}

std::string Svg_Has_Its_Words(const std::string& b) {
    for (const char* word :
         {"<svg", "viewBox=\"0 0 1600 900\"",
          "<title>num_tolvek 20, 35: 3 runs each, 200 ticks, until living_ants>=40</title>",
          ">living ants (ants)<", ">woods in the hill (woods)<", ">hill diameter (pixels)<",
          ">num_tolvek=20<", ">num_tolvek=35<", "Kaplan-Meier", "one standard deviation"})
        if (b.find(word) == std::string::npos) return std::string("no ") + word;
    return "";
}

class Chart_Formats : public sim_process::Folder,
                      public ::testing::WithParamInterface<Format_Case> {};
using Chart_Formats_Base = sim_process::Folder;

TEST_P(Chart_Formats, FollowTheExtension) {
    const Format_Case& c = GetParam();
    const sim_process::Result r = sim_process::Run_Sim(
        In("--seed 41 --ticks 200 --set num_vetvicek=40 --vary num_tolvek=20,35 --repetitions 3 "
           "--every 50 --until living_ants'>='40 --survival {D}/km.csv --plot {D}/") +
        c.file + " " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(c.check(Slurp(Dir + "/" + c.file)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, Chart_Formats,
    ::testing::Values(
        Format_Case{"svg", "c.svg", "", Svg_Has_Its_Words},
        Format_Case{"svg_any_case", "c.SVG", "", Svg_Has_Its_Words},
        Format_Case{"pdf", "c.pdf", "--band minmax",
                    [](const std::string& b) {
                        return b.rfind("%PDF-", 0) == 0 && b.find("%%EOF") != std::string::npos
                                   ? ""
                                   : std::string("no PDF");
                    }},
        Format_Case{"png", "c.png", "--band ci",
                    [](const std::string& b) {
                        return b.rfind("\x89PNG", 0) == 0 && Png_Size(b) == std::pair{1600u, 900u}
                                   ? ""
                                   : std::string("no 1600 x 900 PNG");
                    }},
        // Twice the pixels each way for a higher DPI, the same drawing.
        Format_Case{
            "png_scaled", "c.png", "--plot-size 1000x600@2",
            [](const std::string& b) {
                return Png_Size(b) == std::pair{2000u, 1200u} ? "" : std::string("not 2000 x 1200");
            }},
        Format_Case{"svg_sized", "c.svg", "--plot-size 1000x600@2",
                    [](const std::string& b) {
                        return b.find("viewBox=\"0 0 1000 600\"") != std::string::npos
                                   ? ""
                                   : std::string("not 1000 x 600");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A single run's chart follows the extension too, and the same run gives the same bytes, a PDF
// included (its creation date is fixed, so a re-run from the record is byte for byte).
TEST_F(Chart_Formats_Base, ASingleRunsChartFollowsTheExtensionAndRepeatsToTheByte) {
    struct Case {
        const char* file;
        std::string (*check)(const std::string& bytes);
    };
    const Case cases[] = {
        {"r.png",
         [](const std::string& b) {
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
             return b.rfind("%PDF-", 0) == 0 &&
                            b.find("/CreationDate (D:19700101000000") != std::string::npos
                        ? ""
                        : std::string("no PDF with a fixed date");
         }},
    };
    for (const Case& c : cases) {
        std::string first;
        for (int time = 0; time < 2; ++time) {
            std::string err;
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
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), "");
}

constexpr const char* E = "--seed 1 --ticks 10 --runs 2 ";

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
    const std::string experiment = std::string(E) + "--every 5 --vary num_tolvek=10,30 ";
    const std::string chart = "--plot-metrics hill_woods --band minmax --plot-size 800x600 ";
    ASSERT_EQ(sim_process::Run_Sim(In(experiment + chart + "--plot {D}/whole.svg")).status, 0);
    for (const char* shard : {"1/2", "2/2"})
        ASSERT_EQ(sim_process::Run_Sim(
                      In(experiment + "--shard " + shard + " --table {D}/p" + shard[0] + ".csv"))
                      .status,
                  0);
    const sim_process::Result r =
        sim_process::Run_Sim(In("--merge {D}/p1.csv {D}/p2.csv " + chart + "--plot {D}/m.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/m.svg"), Slurp(Dir + "/whole.svg"));
    EXPECT_NE(Slurp(Dir + "/m.svg").find(">woods in the hill (woods)<"), std::string::npos);
}
} // namespace
