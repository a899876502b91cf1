// The record beside results (<first output>.meta.json) and --experiment, which makes the same
// runs again from it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "host_qt/command_line.h"
#include "sim/platform/processor_name.h"
#include "tests/sim_process.h"
#include "world/settings_keys.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Words;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. A lookup in it then yields undefined values, which read as "" or 0, so a test must check
// for something that these defaults cannot match.
QJsonObject Record(const std::string& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(path))).object();
}

// QJsonValue takes no std::string, so paths built from Dir go through here before they are
// compared with JSON.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class Sim_Metadata : public sim_process::Folder {};

// An experiment records how it was made: the program, the command, every setting of every
// combination, the seeds and the machine.
TEST_F(Sim_Metadata, AnExperimentRecordsHowItWasMade) {
    const std::string args = In("--seed 5 --ticks 30 --set num_tolvek=40 --vary num_eggs=2,4 "
                                "--repetitions 2 --every 10 --until living_ants=0 --jobs 2 "
                                "--table {D}/t.csv --stats {D}/s.csv");
    const sim_process::Result r = Run_Sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject record = Record(Dir + "/t.csv.meta.json");
    ASSERT_FALSE(record.isEmpty()) << Listing();

    EXPECT_EQ(record["program"]["version"].toString(), Version_Text);
    EXPECT_EQ(record["program"]["arithmetic"].toString(), Arithmetic_Text);
    const QJsonArray command = record["program"]["command_line"].toArray();
    ASSERT_EQ(command.size(), 21);
    EXPECT_EQ(command[0].toString(), "velbor-sim");
    EXPECT_EQ(command[20].toString(), Q(Dir + "/s.csv"));

    const QJsonObject options{{"seed", "5"},
                              {"ticks", "30"},
                              {"set", QJsonArray{"num_tolvek=40"}},
                              {"vary", QJsonArray{"num_eggs=2,4"}},
                              {"repetitions", "2"},
                              {"every", "10"},
                              {"until", "living_ants=0"},
                              {"jobs", "2"},
                              {"table", Q(Dir + "/t.csv")},
                              {"stats", Q(Dir + "/s.csv")}};
    EXPECT_EQ(record["options"].toObject(), options);

    // Every setting of every combination: those they share, then each one's varied values.
    const QJsonObject combinations = record["combinations"].toObject();
    EXPECT_EQ(combinations["count"].toInt(), 2);
    const QJsonObject settings = combinations["settings"].toObject();
    EXPECT_EQ(settings.size(), int(Setting_Keys().size()) - 1);
    for (const TSetting_Key& k : Setting_Keys()) {
        if (k.Key == std::string("num_eggs")) continue;
        EXPECT_EQ(settings[k.Key].toInt(-1), k.Key == std::string("num_tolvek") ? 40 : k.Default)
            << k.Key;
    }
    EXPECT_EQ(combinations["rows"].toString(), "num_eggs;2;4");
    const QJsonObject runs = record["runs"].toObject();
    EXPECT_EQ(runs["ticks"].toInt(), 30);
    EXPECT_EQ(runs["every"].toInt(), 10);
    EXPECT_EQ(runs["until"].toString(), "living_ants=0");
    EXPECT_EQ(runs["runs"].toInt(), 4);
    EXPECT_EQ(runs["repetitions"].toInt(), 2);
    EXPECT_EQ(runs["table_format"].toInt(), 2) << "the table has its combination column";
    EXPECT_EQ(runs["seeds"]["first"].toString(), "5");
    EXPECT_EQ(runs["seeds"]["last"].toString(), "8");
    EXPECT_EQ(runs["seed_rule"].toString(),
              "run r uses seed S + r - 1, combination by combination");

    const QJsonObject made = record["made"].toObject();
    EXPECT_TRUE(made["date"].toString().endsWith('Z')) << made["date"].toString().toStdString();
    EXPECT_FALSE(made["host"].toString().isEmpty());
    EXPECT_FALSE(made["processor"].toString().isEmpty());
    EXPECT_GT(made["cores"].toInt(), 0);
    EXPECT_GT(made["wall_seconds"].toDouble(), 0);
    EXPECT_GT(made["processor_seconds"].toDouble(), 0);
    EXPECT_FALSE(record.contains("merged_parts"));
}

// The processor named in the record, from /proc/cpuinfo as each kind of machine writes it.
struct Cpuinfo_Case {
    const char* name;
    const char* cpuinfo;
    const char* machine; // what uname gives
    const char* processor;
};

class Processor_From_Cpuinfo : public ::testing::TestWithParam<Cpuinfo_Case> {};

TEST_P(Processor_From_Cpuinfo, NamesWhatTheMachineTells) {
    EXPECT_EQ(Processor_Name(GetParam().cpuinfo, GetParam().machine), GetParam().processor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Processor_From_Cpuinfo,
    ::testing::Values(
        Cpuinfo_Case{"x86_64",
                     "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                     "model name\t: Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz\nstepping\t: 4\n\n"
                     "processor\t: 1\nmodel name\t: another model\n",
                     "x86_64", "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz"},
        // No model name: the first processor's codes, never those of a later one.
        Cpuinfo_Case{"arm64",
                     "processor\t: 0\nBogoMIPS\t: 50.00\nFeatures\t: fp asimd evtstrm aes\n"
                     "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x3\n"
                     "CPU part\t: 0xd0c\nCPU revision\t: 1\n\n"
                     "processor\t: 1\nCPU implementer\t: 0x51\nCPU part\t: 0x805\n",
                     "aarch64", "ARM implementer 0x41 part 0xd0c"},
        Cpuinfo_Case{"empty", "", "aarch64", "aarch64"}),
    [](const auto& info) { return std::string(info.param.name); });

// The record sits beside the first output that is a file, of a single run or an experiment.
struct Single_Case {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* args; // {D} is the test's folder
    // The expected files in sorted order, each followed by a space, the last one too; an empty
    // text means that no file may be left.
    const char* listing;
};

class Sim_Record_Place : public sim_process::Folder,
                         public ::testing::WithParamInterface<Single_Case> {};

TEST_P(Sim_Record_Place, StandsBesideTheFirstFile) {
    // The redirection drops what a case such as "--trace -" prints, so only files count.
    const sim_process::Result r = Run_Sim(In(GetParam().args) + " >/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    // The set puts the names in a fixed order, whatever order the folder was walked in.
    std::set<std::string> sorted;
    std::istringstream lines(Listing());
    // A line holds a name, a space and a size, such as "./r.csv 120 ", and only the part before
    // the first space is kept. Sizes may therefore change without touching the table.
    for (std::string l; std::getline(lines, l);)
        sorted.insert(l.substr(0, l.find(' ')));
    std::string names;
    for (const std::string& name : sorted)
        names += name + " ";
    EXPECT_EQ(names, GetParam().listing);
}

// Standard output and devices are passed over when the place is chosen: with "--trace -" or
// "--table /dev/null" first, the record goes beside s.csv. When no output is a file, there is no
// record at all. p.png leads its listing only because of the sorting.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Sim_Record_Place,
    ::testing::Values(
        Single_Case{"csv", "--seed 2 --ticks 5 --no-draw --csv {D}/r.csv",
                    "./r.csv ./r.csv.meta.json "},
        Single_Case{"summary_first_file",
                    "--seed 2 --ticks 5 --no-draw --trace - --runs 2 "
                    "--summary {D}/s.csv --plot {D}/p.png",
                    "./p.png ./s.csv ./s.csv.meta.json "},
        Single_Case{"devices_only", "--seed 2 --ticks 5 --no-draw --csv /dev/null", ""},
        Single_Case{"no_output", "--seed 2 --ticks 5 --no-draw", ""},
        Single_Case{"experiment_device_first",
                    "--seed 2 --ticks 5 --repetitions 2 --table /dev/null --summary {D}/s.csv",
                    "./s.csv ./s.csv.meta.json "},
        Single_Case{"experiment_devices_only",
                    "--seed 2 --ticks 5 --repetitions 2 --table /dev/null", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sim_Metadata, ASingleRunRecordsItsSettingsAndSeeds) {
    ASSERT_EQ(Run_Sim(In("--seed 9 --ticks 7 --no-draw --set num_eggs=3 --csv {D}/r.csv")).status,
              0);
    const QJsonObject record = Record(Dir + "/r.csv.meta.json");
    EXPECT_EQ(record["options"].toObject(), (QJsonObject{{"seed", "9"},
                                                         {"ticks", "7"},
                                                         {"no-draw", true},
                                                         {"set", QJsonArray{"num_eggs=3"}},
                                                         {"csv", Q(Dir + "/r.csv")}}));
    EXPECT_EQ(record["combinations"]["count"].toInt(), 1);
    EXPECT_EQ(record["combinations"]["settings"].toObject().size(), int(Setting_Keys().size()));
    EXPECT_EQ(record["combinations"]["settings"]["num_eggs"].toInt(), 3);
    EXPECT_FALSE(record["combinations"].toObject().contains("rows"));
    EXPECT_EQ(record["runs"]["seeds"]["first"].toString(), "9");
    EXPECT_EQ(record["runs"]["ticks"].toInt(), 7);
}

// The record is an output like the others: its place is checked before any run.
TEST_F(Sim_Metadata, APlaceThatCannotTakeTheRecordIsRefusedBeforeTheRun) {
    ASSERT_EQ(mkdir((Dir + "/t.csv.meta.json").c_str(), 0755), 0);
    const sim_process::Result r =
        Run_Sim(In("--seed 1 --ticks 5 --repetitions 2 --table {D}/t.csv"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("t.csv.meta.json"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), "./t.csv.meta.json 4096 \n");
}

// A record that cannot be written fails the run, and then no output is put in place.
TEST_F(Sim_Metadata, ARecordThatCannotBeWrittenKeepsEveryOutputOut) {
    // Room for the few rows of the table, not for the record (512-byte blocks in sh).
    const sim_process::Result r = Run_Sim(In("--seed 1 --ticks 3 --no-draw --csv {D}/r.csv"), false,
                                          "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("r.csv.meta.json: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), "");
}

// The runs again from the record give the same outputs, byte for byte: whole, split in shards
// and merged, and resumed.
class Sim_Experiment_Again : public sim_process::Folder {
  protected:
    // Makes the reference outputs in folder a: two combinations with three repetitions, six runs
    // with seeds 11 to 16. Folder b stays empty for the test's own run.
    void SetUp() override {
        // Must come first, since the folders below are made inside Dir.
        Folder::SetUp();
        ASSERT_EQ(mkdir((Dir + "/a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((Dir + "/b").c_str(), 0755), 0);
        // The outputs are given as bare names and the program runs in a, so the record holds
        // relative paths. Absolute ones would send a repeated run's outputs back into a, over the
        // files they are compared with.
        const sim_process::Result r = sim_process::Run(
            sim_process::Words(
                "--seed 11 --ticks 60 --vary num_eggs=1,5 --set num_tolvek=30 --repetitions "
                "3 --every 20 --jobs 2" +
                Outputs("")),
            Dir + "/a");
        // A fatal failure in SetUp keeps the test's body from running, so no test compares against
        // missing outputs.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Compares the four outputs below b with those in a; ours is put before each name, as "" or
    // "c/".
    void Expect_Same(const std::string& ours) {
        for (const char* name : {"t.csv", "u.csv", "s.csv", "p.png"}) {
            const std::string original = Slurp(Dir + "/a/" + name);
            // Guards against two empty texts counting as equal. The ASSERT leaves only this
            // function, and the calling test goes on.
            ASSERT_FALSE(original.empty()) << name;
            EXPECT_EQ(Slurp(Dir + "/b/" + ours + name), original) << ours << name;
        }
    }
    // The four outputs, in folder (empty or ending in '/').
    static std::string Outputs(const std::string& folder) {
        return " --table " + folder + "t.csv --summary " + folder + "u.csv --stats " + folder +
               "s.csv --plot " + folder + "p.png";
    }
    // The path starts at Dir, so it also works for a program run in folder b.
    std::string Meta() const { return Dir + "/a/t.csv.meta.json"; }
};

TEST_F(Sim_Experiment_Again, TheRecordMakesTheSameOutputs) {
    // The file's outputs are relative to where it is run: the folder b gets them.
    const sim_process::Result r = sim_process::Run(
        sim_process::Words("--experiment " + sim_process::Quoted(Meta())), Dir + "/b");
    ASSERT_EQ(r.status, 0) << r.err;
    Expect_Same("");
    // A record of a run from a record holds the effective options again.
    EXPECT_EQ(Record(Dir + "/b/t.csv.meta.json")["options"], Record(Meta())["options"]);
}

// --experiment reads the record's typed description of the experiment; the options it lists
// are what was given, for the reader. A record of the format before, with the options alone,
// still runs again from them.
TEST_F(Sim_Experiment_Again, TheTypedDescriptionIsWhatRunsAgain) {
    QJsonObject record = Record(Meta());
    ASSERT_TRUE(record["experiment"].isObject());
    EXPECT_EQ(record["experiment"].toObject()["vary"],
              (QJsonArray{QJsonObject{{"key", "num_eggs"}, {"values", QJsonArray{1, 5}}}}));
    // Appended, not braced: clang takes QJsonArray{QJsonArray{...}} for a copy.
    QJsonArray set;
    set.append(QJsonArray{"num_tolvek", 30});
    EXPECT_EQ(record["experiment"].toObject()["set"], set);
    const auto write = [&](const QJsonObject& object) {
        std::ofstream(Dir + "/b/r.json", std::ios::trunc)
            << QJsonDocument(object).toJson().constData();
    };
    for (const bool typed : {true, false}) {
        QJsonObject changed = record;
        QJsonObject options = changed["options"].toObject();
        if (typed)
            options["ticks"] = "5"; // not read: the description says 60
        else
            changed.remove("experiment");
        changed["options"] = options;
        write(changed);
        const sim_process::Result r =
            sim_process::Run(sim_process::Words("--experiment r.json"), Dir + "/b");
        ASSERT_EQ(r.status, 0) << r.err;
        Expect_Same("");
    }
    // A description that is not of its kind is refused, naming the member.
    QJsonObject experiment = record["experiment"].toObject();
    experiment["every"] = 20;
    record["experiment"] = experiment;
    write(record);
    const sim_process::Result r =
        sim_process::Run(sim_process::Words("--experiment r.json"), Dir + "/b");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("experiment file r.json: its experiment's every is not of its kind: '20'"),
              std::string::npos)
        << r.err;
}

TEST_F(Sim_Experiment_Again, OutputsBesideTheFileReplaceAllOfIts) {
    const sim_process::Result r =
        sim_process::Run(sim_process::Words("--experiment " + sim_process::Quoted(Meta()) +
                                            " --table x.csv --jobs 1"),
                         Dir + "/b");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/b/x.csv"), Slurp(Dir + "/a/t.csv"));
    EXPECT_EQ(Listing().find("/b/s.csv"), std::string::npos) << Listing();
}

TEST_F(Sim_Experiment_Again, ShardsOfTheRecordMergeAndResume) {
    const std::string in_b = Dir + "/b";
    for (const char* shard : {"1", "2"}) {
        const std::string part = std::string("part") + shard + ".csv";
        ASSERT_EQ(
            sim_process::Run(sim_process::Words("--experiment " + sim_process::Quoted(Meta()) +
                                                " --shard " + shard + "/2 --table " + part),
                             in_b)
                .status,
            0);
        // The shard finished; resuming it again only rebuilds its table from its journal.
        const std::string before = Slurp(Dir + "/b/" + part);
        const sim_process::Result again = sim_process::Run(
            sim_process::Words("--experiment " + sim_process::Quoted(Meta()) + " --shard " + shard +
                               "/2 --table " + part + " --resume"),
            in_b);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Slurp(Dir + "/b/" + part), before);
    }
    const sim_process::Result merged =
        sim_process::Run(sim_process::Words("--merge part1.csv part2.csv" + Outputs("")), in_b);
    ASSERT_EQ(merged.status, 0) << merged.err;
    Expect_Same("");
    const QJsonObject record = Record(Dir + "/b/t.csv.meta.json");
    EXPECT_EQ(record["merged_parts"].toArray(),
              (QJsonArray{"part1.csv.journal", "part2.csv.journal"}));
    EXPECT_EQ(record["combinations"]["count"].toInt(), 2);
    EXPECT_EQ(record["combinations"]["rows"].toString(), "num_eggs;1;5");
    // The merge's own record makes the merge again.
    ASSERT_EQ(mkdir((Dir + "/b/c").c_str(), 0755), 0);
    const sim_process::Result remerged =
        sim_process::Run(sim_process::Words("--experiment t.csv.meta.json" + Outputs("c/")), in_b);
    ASSERT_EQ(remerged.status, 0) << remerged.err;
    Expect_Same("c/");
}

// A file written by hand, only the options, numbers as numbers.
TEST_F(Sim_Experiment_Again, AHandWrittenFileRunsTheSameExperiment) {
    // set is a plain text here and vary a list: both forms are accepted. The stream is a
    // temporary, so the file is closed and complete at the end of the statement.
    std::ofstream(Dir + "/hand.json")
        << R"({"options": {"seed": 11, "ticks": 60, "vary": ["num_eggs=1,5"],)"
        << R"( "set": "num_tolvek=30", "repetitions": 3, "every": 20,)"
        << R"( "table": "t.csv", "summary": "u.csv", "stats": "s.csv", "plot": "p.png"}})";
    // The outputs land in b although the file lies one folder up: their paths count from where the
    // program runs, not from the file.
    const sim_process::Result r =
        sim_process::Run(sim_process::Words("--experiment ../hand.json --quiet"), Dir + "/b");
    ASSERT_EQ(r.status, 0) << r.err;
    Expect_Same("");
}

// A design's record holds its rows, so it runs again after the design file is gone.
TEST_F(Sim_Metadata, ADesignsRecordRunsAgainWithoutItsFile) {
    std::ofstream(Dir + "/d.csv") << "num_tolvek,num_eggs\n20,2\n40,5\n";
    const std::string design = "--seed 3 --ticks 40 --design d.csv --repetitions 2 --every 20 ";
    sim_process::Result r = sim_process::Run(Words(design + "--table t.csv --stats s.csv"), Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::remove((Dir + "/d.csv").c_str()), 0);
    r = sim_process::Run(Words("--experiment t.csv.meta.json --table t2.csv --stats s2.csv"), Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/t2.csv"), Slurp(Dir + "/t.csv"));
    EXPECT_EQ(Slurp(Dir + "/s2.csv"), Slurp(Dir + "/s.csv"));
    EXPECT_EQ(Record(Dir + "/t.csv.meta.json")["experiment"].toObject()["design-rows"],
              QJsonValue("num_tolvek,num_eggs;20,2;40,5"));
}

// A file that cannot be read or does not describe an experiment is refused before any run.
struct Bad_File {
    const char* name;
    const char* content; // nullptr: no file is made
    const char* args;    // {F} is the file
    const char* message;
    bool unprivileged = false;
};

class Sim_Bad_Experiment_File : public sim_process::Folder,
                                public ::testing::WithParamInterface<Bad_File> {};

TEST_P(Sim_Bad_Experiment_File, IsRefusedWithOneLine) {
    const Bad_File& c = GetParam();
    const std::string file = Dir + "/e.json";
    if (c.content) std::ofstream(file) << c.content;
    if (c.unprivileged) chmod(file.c_str(), 0);
    std::string args = c.args;
    if (const size_t at = args.find("{F}"); at != std::string::npos)
        args.replace(at, 3, sim_process::Quoted(file));
    const sim_process::Result r =
        Run_Sim(args + " --table " + sim_process::Quoted(Dir + "/t.csv"), c.unprivileged);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Listing().find("t.csv"), std::string::npos) << Listing();
}

INSTANTIATE_TEST_SUITE_P(
    Files, Sim_Bad_Experiment_File,
    ::testing::Values(
        Bad_File{"missing", nullptr, "--experiment {F}", "cannot read experiment file "},
        Bad_File{"folder", nullptr, "--experiment /tmp", "experiment file /tmp: it is a folder"},
        Bad_File{"unreadable", "{}", "--experiment {F}", "Permission denied", true},
        Bad_File{"empty", "", "--experiment {F}", "is not JSON"},
        Bad_File{"not_json", "seed=5", "--experiment {F}", "is not JSON"},
        Bad_File{"no_options", R"({"seed": 5})", "--experiment {F}", "no \"options\" object"},
        Bad_File{"options_a_list", R"({"options": [1]})", "--experiment {F}",
                 "no \"options\" object"},
        Bad_File{"object_value", R"({"options": {"seed": {"a": 1}}})", "--experiment {F}",
                 "option seed takes a text, a whole number"},
        Bad_File{"fraction", R"({"options": {"seed": 1.5}})", "--experiment {F}",
                 "option seed takes a text, a whole number"},
        Bad_File{"flag_false", R"({"options": {"seed": 1, "resume": false}})", "--experiment {F}",
                 "option resume is a flag"},
        Bad_File{"unknown_option", R"({"options": {"seed": 1, "repetitons": 2}})",
                 "--experiment {F}", "repetitons"},
        Bad_File{"bad_value", R"({"options": {"seed": 1, "ticks": "many"}})", "--experiment {F}",
                 "option --ticks takes a whole number"},
        Bad_File{"nested", R"({"options": {"experiment": "e.json"}})", "--experiment {F}",
                 "cannot name another experiment file"},
        Bad_File{"changed_beside", R"({"options": {"seed": 1, "repetitions": 2}})",
                 "--experiment {F} --seed 2",
                 "option --seed means nothing in a run of a record (--experiment)"},
        Bad_File{"empty_path", nullptr, "--experiment ''", "needs a non-empty path"},
        // An empty list is no value, as on the command line, for an option given once or many
        // times alike.
        Bad_File{"empty_vary", R"({"options": {"seed": 5, "ticks": 50, "vary": []}})",
                 "--experiment {F}", "option vary is an empty list"},
        Bad_File{"empty_set", R"({"options": {"seed": 5, "ticks": 50, "set": []}})",
                 "--experiment {F}", "option set is an empty list"},
        Bad_File{"empty_seed", R"({"options": {"seed": [], "ticks": 50, "runs": 2}})",
                 "--experiment {F}", "option seed is an empty list"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace {
// A record is run again only on the settings it was made with: the settings file changed since
// is refused, naming the first value that differs; a change to a key the runs vary is theirs.
struct Settings_Change_Case {
    const char* name;
    const char* made;    // the run or experiment, with {I} the settings file
    const char* changed; // the settings file's content when it runs again
    const char* refusal; // empty when it runs again, with the same table or CSV
};

class Sim_Record_Settings : public sim_process::Folder,
                            public ::testing::WithParamInterface<Settings_Change_Case> {};

TEST_P(Sim_Record_Settings, AreThoseItWasMadeWith) {
    const Settings_Change_Case& c = GetParam();
    ASSERT_EQ(mkdir((Dir + "/again").c_str(), 0755), 0);
    const std::string ini = Dir + "/my.ini";
    std::ofstream(ini) << "[Options]\nnum_tolvek=20\nnum_eggs=3\n";
    std::string made = c.made;
    made.replace(made.find("{I}"), 3, sim_process::Quoted(ini));
    ASSERT_EQ(sim_process::Run(Words(made + " --quiet"), Dir).status, 0);
    std::ofstream(ini) << c.changed;
    const sim_process::Result r =
        sim_process::Run(Words("--experiment ../out.csv.meta.json --quiet"), Dir + "/again");
    if (*c.refusal == '\0') {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Slurp(Dir + "/again/out.csv"), Slurp(Dir + "/out.csv"));
        return;
    }
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "velbor-sim: option --experiment: " + std::string(c.refusal) +
                         " now where the record ../out.csv.meta.json has 20: settings file " + ini +
                         " changed since it was made\n");
    EXPECT_FALSE(std::ifstream(Dir + "/again/out.csv").good());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Record_Settings,
    ::testing::Values(
        Settings_Change_Case{"experiment_unchanged",
                             "--ini {I} --seed 1 --ticks 30 --vary num_eggs=1,2 --table out.csv",
                             "[Options]\nnum_tolvek=20\nnum_eggs=3\n", ""},
        Settings_Change_Case{"experiment_changed",
                             "--ini {I} --seed 1 --ticks 30 --vary num_eggs=1,2 --table out.csv",
                             "[Options]\nnum_tolvek=30\nnum_eggs=3\n", "num_tolvek is 30"},
        Settings_Change_Case{"experiment_varied_key_changed",
                             "--ini {I} --seed 1 --ticks 30 --vary num_eggs=1,2 --table out.csv",
                             "[Options]\nnum_tolvek=20\nnum_eggs=7\n", ""},
        Settings_Change_Case{"design_changed",
                             "--ini {I} --seed 1 --ticks 30 --design-rows num_eggs;1;2 "
                             "--table out.csv",
                             "[Options]\nnum_tolvek=30\n", "num_tolvek is 30"},
        Settings_Change_Case{"single_run_changed", "--ini {I} --seed 1 --ticks 30 --csv out.csv",
                             "[Options]\nnum_tolvek=30\nnum_eggs=3\n", "num_tolvek is 30"},
        Settings_Change_Case{"single_run_key_gone", "--ini {I} --seed 1 --ticks 30 --csv out.csv",
                             "[Options]\nnum_eggs=3\n", "num_tolvek is 30"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
