// Every option of the runner, given in every mode, is either applied or refused with one line
// naming the option and the mode: none is silently ignored.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>

#include "sim/cli/sim_option.h"
#include "sim/cli/sim_options.h"
#include "tests/sim_process.h"

namespace {
namespace fs = std::filesystem;

// A command line of one mode; made in a folder holding a settings file, a design, two shards'
// parts and a finished table whose record is run again.
struct Mode_Case {
    const char* name;
    TSim_Mode mode;
    const char* args;
};

const Mode_Case Modes[] = {
    {"single", Mode_Single, "--seed 1 --ticks 30 --summary s.csv"},
    {"experiment", Mode_Experiment, "--seed 1 --ticks 30 --table t.csv"},
    {"shard", Mode_Shard, "--seed 1 --ticks 30 --shard 1/2 --table q.csv"},
    {"resume", Mode_Resume,
     "--seed 1 --ticks 30 --repetitions 2 --shard 1/2 --table r.csv --resume"},
    {"merge_parts", Mode_Merge_Parts, "--merge p1.csv p2.csv --table m.csv"},
    {"merge_table", Mode_Merge_Table, "--merge ft.csv --table m.csv"},
    {"rerun", Mode_Rerun, "--experiment ft.csv.meta.json --table e.csv"},
};

// What each option is given as, what it needs beside it, and whether its effect shows only in
// the record (it changes how the runs are made, not what they give).
struct Sample {
    const char* args;
    const char* companions = "";
    unsigned unseen_in = 0;            // modes in which only the record shows it
    unsigned companions_in = Mode_Any; // modes that need the companions
    // What it needs instead beside parts, a finished table or a record.
    const char* merge_companions = "";
    // Modes in which what the template holds refuses it, naming it (a design's chart has no band).
    unsigned refused_in = 0;
};

const std::map<std::string, Sample>& Samples() {
    static const std::map<std::string, Sample> samples = {
        {"ticks", {"--ticks 40"}},
        {"seed", {"--seed 7"}},
        {"ini", {"--ini my.ini", "", Mode_Rerun}}, // the record's own settings file
        {"set", {"--set num_tolvek=9"}},
        {"trace", {"--trace x.txt"}},
        {"no-draw", {"--no-draw", "", Mode_Any}},
        {"csv", {"--csv c2.csv"}},
        {"png", {"--png f.png"}},
        {"plot", {"--plot p.png"}},
        {"video", {"--video v.gif"}},
        {"video-every", {"--video-every 3", "--video v.gif"}},
        {"video-scale", {"--video-scale 0.5", "--video v.gif"}},
        {"runs", {"--runs 2"}},
        {"summary", {"--summary s2.csv"}},
        {"check-invariants", {"--check-invariants", "", Mode_Any}},
        {"check-every", {"--check-every 10", "--check-invariants", Mode_Any}},
        {"quiet", {"--quiet", "", Mode_Any}}, // the progress line is for a terminal
        {"vary", {"--vary num_eggs=1,2"}},
        {"repetitions", {"--repetitions 2"}},
        {"until", {"--until living_ants>=1"}},
        {"every", {"--every 10"}},
        {"jobs", {"--jobs 1", "", Mode_Any}},
        {"table", {"--table t2.csv"}},
        {"stats", {"--stats st2.csv"}},
        {"resume", {"--resume", "", Mode_Any}}, // nothing ran before
        {"shard", {"--shard 1/2"}},
        {"stats-format", {"--stats-format long", "--stats st3.csv"}},
        {"survival", {"--survival sv.csv", "--until living_ants>=1", 0, Mode_Runs}},
        {"plot-metrics", {"--plot-metrics hill_woods", "--plot p3.png"}},
        // The parts and the record are a design, whose chart draws points.
        {"band",
         {"--band ci", "--plot p3.png", 0, Mode_Any, "",
          Mode_Merge_Parts | Mode_Merge_Table | Mode_Rerun}},
        {"plot-size", {"--plot-size 800x600", "--plot p3.png"}},
        {"same-seeds", {"--same-seeds", "--repetitions 2 --vary num_eggs=1,2"}},
        {"design", {"--design d.csv"}},
        // Without it the ranges are refused: the record alone shows it.
        {"sample", {"--sample lhs:2", "--vary num_eggs=1..5", Mode_Any}},
        {"design-rows", {"--design-rows num_eggs;1;2"}},
        // Survival finished. The parts and the record vary one key, so a curve pooled by it is a
        // combination's; their runs do not meet the condition in 30 ticks, so no band has width.
        {"survival-by",
         {"--survival-by num_eggs",
          "--survival sv2.csv --until living_ants>=1 --vary num_eggs=1,2 --vary num_tolvek=9,12",
          Mode_Merge_Parts | Mode_Merge_Table | Mode_Rerun, Mode_Runs_Experiment,
          "--survival sv2.csv"}},
        {"survival-tests",
         {"--survival-tests st4.csv", "--until living_ants>=1 --vary num_eggs=1,2", 0, Mode_Runs}},
        {"survival-times", {"--survival-times sm.csv", "--until living_ants>=1", 0, Mode_Runs}},
        {"survival-band",
         {"--survival-band plain", "--survival sv3.csv --until hill_woods>=51 --repetitions 4",
          Mode_Merge_Parts | Mode_Merge_Table | Mode_Rerun, Mode_Runs_Experiment,
          "--survival sv3.csv"}},
        // Sensitivity designs. Without the tags the column is refused: the record alone shows it.
        {"design-tags", {"--design-tags grp", "--design dt.csv", Mode_Any, Mode_Runs}},
        {"sensitivity",
         {"--sensitivity se.csv", "--sample morris:1 --vary num_eggs=1..2", 0, Mode_Runs}},
    };
    return samples;
}

// The options that choose the mode themselves, and those that only answer.
const std::set<std::string> Not_Walked = {"merge",        "experiment",    "list-keys", "help",
                                          "list-metrics", "list-settings", "version"};

// What an option turns a command line of mode into: a single run's into an experiment, an
// experiment into a shard or a resumed one.
TSim_Mode Mode_After(TSim_Mode mode, const std::string& option) {
    static const std::set<std::string> makes_experiment = {
        "vary",   "repetitions", "until",          "every",          "jobs",        "table",
        "stats",  "resume",      "stats-format",   "survival",       "same-seeds",  "design",
        "sample", "design-rows", "survival-tests", "survival-times", "design-tags", "sensitivity"};
    if (option == "resume" &&
        (mode == Mode_Single || mode == Mode_Experiment || mode == Mode_Shard))
        return Mode_Resume;
    if (option == "shard" && (mode == Mode_Single || mode == Mode_Experiment)) return Mode_Shard;
    if (mode == Mode_Single && makes_experiment.contains(option)) return Mode_Experiment;
    return mode;
}

std::string Slurp_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file of the folder but the records, by name.
std::map<std::string, std::string> Outputs(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (!e.path().string().ends_with(".meta.json"))
            files[e.path().filename().string()] = Slurp_File(e.path());
    return files;
}

class Sim_Option_Modes : public ::testing::TestWithParam<std::tuple<Mode_Case, std::string>> {
  protected:
    static void SetUpTestSuite() {
        Template = ::testing::TempDir() + "option_modes_" + std::to_string(getpid());
        fs::remove_all(Template);
        fs::create_directories(Template);
        std::ofstream(Template + "/my.ini") << "[Options]\nnum_tolvek=12\n";
        std::ofstream(Template + "/d.csv") << "num_eggs\n1\n3\n";
        std::ofstream(Template + "/dt.csv") << "num_eggs,grp\n1,7\n3,8\n";
        // A shard keeps its journal: the one --resume takes up.
        ASSERT_EQ(sim_process::Run_In(Template, "--seed 1 --ticks 30 --repetitions 2 --shard 1/2 "
                                                "--table r.csv --quiet"),
                  0);
        for (const char* shard : {"1", "2"})
            // The parts and the finished table are of a sensitivity design, which --sensitivity
            // needs; a design serves every other option as a grid would.
            ASSERT_EQ(sim_process::Run_In(Template, "--seed 1 --ticks 30 --sample morris:1 --vary "
                                                    "num_eggs=1..2 --until living_ants=0 --quiet "
                                                    "--shard " +
                                                        std::string(shard) + "/2 --table p" +
                                                        shard + ".csv"),
                      0);
        ASSERT_EQ(sim_process::Run_In(Template, "--seed 1 --ticks 30 --ini my.ini --sample "
                                                "morris:1 --vary num_eggs=1..2 --until "
                                                "living_ants=0 --every 10 --table ft.csv --quiet"),
                  0);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(Template, ec);
    }
    void SetUp() override {
        const auto& [mode, option] = GetParam();
        Dir = Template + "_" + mode.name + "_" + option;
        fs::remove_all(Dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    // Makes the case's folder a fresh copy of the template folder.
    void Fresh_Copy() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
        fs::copy(Template, Dir, fs::copy_options::recursive);
    }
    sim_process::Result Run(const std::string& args) {
        return sim_process::Run(sim_process::Words(args), Dir);
    }

    static inline std::string Template;
    std::string Dir;
};

TEST_P(Sim_Option_Modes, IsAppliedOrRefused) {
    // Named apart, not bound: a lambda below takes the name.
    const Mode_Case& mode = std::get<0>(GetParam());
    const std::string& name = std::get<1>(GetParam());
    const auto sample = Samples().find(name);
    ASSERT_NE(sample, Samples().end()) << "option --" << name << " has no sample to walk";
    const std::vector<TSim_Option> table = Sim_Option_Table();
    const auto option = std::find_if(table.begin(), table.end(), [&](const TSim_Option& o) {
        return o.Names.constLast().toStdString() == name;
    });
    ASSERT_NE(option, table.end());

    if ((" " + std::string(mode.args) + " ").find(" --" + name + " ") != std::string::npos)
        GTEST_SKIP() << "the mode's own option";
    // The option comes before what it needs, so that it is the first refused.
    const unsigned merging = Mode_Merge_Parts | Mode_Merge_Table | Mode_Rerun;
    const std::string companions = sample->second.companions_in & mode.mode
                                       ? sample->second.companions
                                   : merging & mode.mode ? sample->second.merge_companions
                                                         : "";
    const std::string base = std::string(mode.args) + " " + companions;
    const std::string args = std::string(mode.args) + " " + sample->second.args + " " + companions;
    // Beside a record the option must mean something both there and in what the record holds.
    const TSim_Mode after = Mode_After(mode.mode, name);
    const TSim_Mode inner = mode.mode == Mode_Rerun ? Mode_After(Mode_Experiment, name) : after;
    const bool allowed = (option->Modes & after) && (option->Modes & inner);
    const TSim_Mode refusing = !(option->Modes & after) ? after : inner;

    Fresh_Copy();
    const sim_process::Result r = Run(args);
    if (!allowed) {
        EXPECT_EQ(r.status, 2) << args << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("option --" + name + " means nothing in " + Mode_Name(refusing)),
                  std::string::npos)
            << args << "\n"
            << r.err;
        return;
    }
    if (sample->second.refused_in & mode.mode) {
        EXPECT_EQ(r.status, 2) << args << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("option --" + name), std::string::npos) << args << "\n" << r.err;
        return;
    }
    // Where no journal was left, --resume is refused for having nothing to take up.
    if (name == "resume" && r.status == 2 && r.err.find("nothing to resume") != std::string::npos)
        return;
    // A resumed experiment must be the journal's: each option is compared with it, or refused
    // beside one it cannot go with.
    if (mode.mode == Mode_Resume && r.status == 2 &&
        (r.err.starts_with("velbor-sim: --resume: this command has '--") ||
         r.err.find("--" + name) != std::string::npos))
        return;
    ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
    const std::map<std::string, std::string> with = Outputs(Dir);
    // The record the case wrote: a new one, or one written over the template's.
    std::string record;
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.path().string().ends_with(".meta.json") &&
            Slurp_File(e.path()) != Slurp_File(Template + "/" + e.path().filename().string()))
            record = Slurp_File(e.path());
    const QJsonObject options = QJsonDocument::fromJson(QByteArray::fromStdString(record))
                                    .object()
                                    .value("options")
                                    .toObject();
    const std::string& listed = name;
    EXPECT_TRUE(options.contains(QString::fromStdString(listed)))
        << "the record does not list --" << name << " applied: " << args;
    if (sample->second.unseen_in & mode.mode) return;
    Fresh_Copy();
    const sim_process::Result without = Run(base);
    ASSERT_EQ(without.status, 0) << base << "\n" << without.err;
    EXPECT_NE(Outputs(Dir), with) << "--" << name << " changed no output: " << args;
}

std::vector<std::string> Walked_Options() {
    std::vector<std::string> names;
    for (const TSim_Option& option : Sim_Option_Table()) {
        const std::string name = option.Names.constLast().toStdString();
        if (!Not_Walked.contains(name)) names.push_back(name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Every, Sim_Option_Modes,
                         ::testing::Combine(::testing::ValuesIn(Modes),
                                            ::testing::ValuesIn(Walked_Options())),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
} // namespace
