// --merge of a finished experiment's table: its statistics, summary and chart drawn again
// without running it, byte for byte as the experiment drew them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "tests/csv_lines.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Run_Sim;

// One experiment's command line for the tests that run it and then merge its table. The args hold
// no output options, because each test appends its own; the name becomes the test's suffix, so it
// must be unique and use only letters, digits and underscores.
struct Experiment_Case {
    const char* name;
    const char* args;
};

// The folder fixture is a gtest fixture already, as its use with TEST_F shows, so only
// WithParamInterface is added for GetParam(). TestWithParam would bring in a second testing::Test
// base.
class Sim_Table_Merge : public sim_process::Folder,
                        public ::testing::WithParamInterface<Experiment_Case> {};
using Sim_Table_Merge_Line_Ends = sim_process::Folder;

// The experiment runs in a/ and the merge in b/, so both can use the same output names without one
// overwriting the other's files. The merge reaches the table by a relative path.
TEST_P(Sim_Table_Merge, DrawsTheSameOutputsAgain) {
    ASSERT_EQ(mkdir((Dir + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Dir + "/b").c_str(), 0755), 0);
    // One string serves both commands, which keeps their output options identical. The leading
    // space separates it from the text it is appended to.
    const std::string outputs = " --table t.csv --summary u.csv --stats s.csv --plot p.png";
    const sim_process::Result ran =
        sim_process::Run(sim_process::Words(std::string(GetParam().args) + outputs), Dir + "/a");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const sim_process::Result drawn =
        sim_process::Run(sim_process::Words("--merge ../a/t.csv" + outputs), Dir + "/b");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("drawn again from table ../a/t.csv"), std::string::npos) << drawn.out;
    // The table itself is among the files, so the merge must also write back the table it read.
    // Two empty strings would compare equal, hence the check that the experiment's file has
    // content.
    for (const char* name : {"t.csv", "u.csv", "s.csv", "p.png"}) {
        const std::string original = Slurp(Dir + "/a/" + name);
        ASSERT_FALSE(original.empty()) << name;
        EXPECT_EQ(Slurp(Dir + "/b/" + name), original) << name;
    }
}

// A table and record as velbor-sim wrote them before the combination had a column (table
// format 1): the third cell of every line and the record's "table_format" left out.
void Make_Format_1(const std::string& table) {
    std::string old_table;
    for (const std::string& line : Lines(Slurp(table))) {
        // Finds the second and third commas and cuts out the cell between them together with its
        // closing comma: "3,3,2,3,0" becomes "3,3,3,0", and the header
        // "run,seed,combination,num_eggs" becomes "run,seed,num_eggs". Each line needs at least
        // three commas, since npos + 1 wraps to 0 and would keep the wrong text.
        const size_t second = line.find(',', line.find(',') + 1);
        const size_t third = line.find(',', second + 1);
        old_table += line.substr(0, second + 1) + line.substr(third + 1) + "\n";
    }
    std::string old_record;
    // Drops the whole line that holds the key, so anything else on that line would go with it.
    for (const std::string& line : Lines(Slurp(table + ".meta.json")))
        if (line.find("\"table_format\"") == std::string::npos) old_record += line + "\n";
    // Both files have been read in full by now, so truncating them loses nothing. Each stream is a
    // temporary that closes at the end of its statement, which puts the text on disk before the
    // caller reads the files or starts the merge.
    std::ofstream(table, std::ios::binary | std::ios::trunc) << old_table;
    std::ofstream(table + ".meta.json", std::ios::binary | std::ios::trunc) << old_record;
}

// An older table, without the combination's column, is read too: what is drawn from it, the
// table among it, is what the experiment draws now.
TEST_P(Sim_Table_Merge, AnOlderTableDrawsTheSameOutputsWithTheColumn) {
    ASSERT_EQ(mkdir((Dir + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Dir + "/b").c_str(), 0755), 0);
    const std::string outputs = " --table t.csv --summary u.csv --stats s.csv";
    const sim_process::Result ran =
        sim_process::Run(sim_process::Words(std::string(GetParam().args) + outputs), Dir + "/a");
    ASSERT_EQ(ran.status, 0) << ran.err;
    // Keeps the table as the experiment wrote it, because Make_Format_1 overwrites the file in
    // place and the merged table is compared with this text.
    const std::string table = Slurp(Dir + "/a/t.csv");
    // rfind with position 0 can match only at the start, so this is a prefix test. It also makes
    // sure that the third cell, the one Make_Format_1 cuts, is the combination.
    ASSERT_EQ(table.rfind("run,seed,combination,", 0), 0u);
    Make_Format_1(Dir + "/a/t.csv");
    // Proves that the conversion took effect in both the table and its record. Otherwise the merge
    // would be reading a current table and the test would show nothing about older ones.
    ASSERT_EQ(Slurp(Dir + "/a/t.csv").find("combination"), std::string::npos);
    ASSERT_EQ(Slurp(Dir + "/a/t.csv.meta.json").find("table_format"), std::string::npos);
    const sim_process::Result drawn =
        sim_process::Run(sim_process::Words("--merge ../a/t.csv" + outputs), Dir + "/b");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(Slurp(Dir + "/b/t.csv"), table);
    // t.csv is not in this list because a/t.csv now has the older form; it was compared with the
    // saved text above.
    for (const char* name : {"u.csv", "s.csv"}) {
        const std::string original = Slurp(Dir + "/a/" + name);
        ASSERT_FALSE(original.empty()) << name;
        EXPECT_EQ(Slurp(Dir + "/b/" + name), original) << name;
    }
}

// The first case crosses two varied settings, 2 x 2 combinations x 2 repetitions = 8 runs. The
// second has 2 x 3 = 6 runs that --until may end before tick 200. The third varies nothing and
// gives no --every.
INSTANTIATE_TEST_SUITE_P(
    Experiments, Sim_Table_Merge,
    ::testing::Values(Experiment_Case{"grid_every",
                                      "--seed 3 --ticks 80 --vary num_eggs=1,6 --vary "
                                      "num_tolvek=20,40 --repetitions 2 --every 20 --jobs 2"},
                      Experiment_Case{"until",
                                      "--seed 3 --ticks 200 --vary num_tolvek=5,30 --repetitions 3 "
                                      "--until 'woods_carried>=4' --every 25 --jobs 2"},
                      Experiment_Case{"last_tick_only", "--seed 9 --ticks 40 --runs 4 --jobs 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// How the outputs are written comes from the merge's command, not from the record: a merge with
// these options draws what the experiment run with them drew.
struct Format_Case {
    const char* name;
    const char* outputs; // the outputs and the options of how they are written
    const char* files;   // the outputs' files
};

class Sim_Table_Merge_Formats : public sim_process::Folder,
                                public ::testing::WithParamInterface<Format_Case> {};

// The table in plain/ comes from a run without the options under test, so they can reach the
// merged outputs only through the merge's own command. The run in direct/ has the same options and
// supplies the expected bytes.
TEST_P(Sim_Table_Merge_Formats, AreThoseOfTheMerge) {
    for (const char* folder : {"/plain", "/direct", "/merged"})
        ASSERT_EQ(mkdir((Dir + folder).c_str(), 0755), 0);
    // The survival cases need the --until here, as a merge with --survival is refused for an
    // experiment that has none.
    const std::string experiment = "--seed 1 --ticks 400 --vary num_eggs=0,5 --repetitions 3 "
                                   "--every 100 --until living_ants=0 --set num_tolvek=5 --quiet ";
    const std::string outputs = GetParam().outputs;
    ASSERT_EQ(
        sim_process::Run(sim_process::Words(experiment + "--table t.csv"), Dir + "/plain").status,
        0);
    ASSERT_EQ(sim_process::Run(sim_process::Words(experiment + "--table t.csv " + outputs),
                               Dir + "/direct")
                  .status,
              0);
    const sim_process::Result r =
        sim_process::Run(sim_process::Words("--merge ../plain/t.csv " + outputs), Dir + "/merged");
    ASSERT_EQ(r.status, 0) << r.err;
    // The case's list is split at spaces, so "p.png sv.csv" checks two files. The table in direct/
    // is not compared.
    for (const std::string& file : sim_process::Words(GetParam().files)) {
        const std::string direct = Slurp(Dir + "/direct/" + file);
        ASSERT_FALSE(direct.empty()) << file;
        EXPECT_EQ(Slurp(Dir + "/merged/" + file), direct) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Sim_Table_Merge_Formats,
    ::testing::Values(
        Format_Case{"survival", "--survival sv.csv", "sv.csv"},
        Format_Case{"long_statistics", "--stats s.csv --stats-format long", "s.csv"},
        Format_Case{"band_and_size", "--plot p.svg --band ci --plot-size 900x700", "p.svg"},
        Format_Case{"panels_and_survival",
                    "--plot p.png --plot-metrics hill_woods --survival sv.csv", "p.png sv.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table saved by a spreadsheet, with CRLF line ends (the last one too, or not), is the same
// table.
TEST_F(Sim_Table_Merge_Line_Ends, CrlfDrawsTheSameOutputsAgain) {
    // These outputs and the table are drawn once from the original; both CRLF variants are then
    // held against them.
    const std::string outputs = " --summary u.csv --stats s.csv --plot p.png";
    const sim_process::Result ran = sim_process::Run(
        sim_process::Words("--seed 3 --ticks 200 --vary num_tolvek=5,30 --repetitions 3 "
                           "--until 'woods_carried>=4' --every 25 --table t.csv" +
                           outputs),
        Dir);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string table = Slurp(Dir + "/t.csv");
    // Turns each "\n" into "\r\n" and copies other characters as they are.
    std::string crlf;
    for (const char c : table)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The second variant loses the last two characters, the final "\r\n": "a\nb\n" gives
    // "a\r\nb\r\n" and then "a\r\nb".
    for (const std::string& text : {crlf, crlf.substr(0, crlf.size() - 2)}) {
        { std::ofstream(Dir + "/c.csv", std::ios::binary) << text; }
        // A table is read with the record named after it, so the renamed copy needs its own
        // c.csv.meta.json.
        ASSERT_EQ(std::system(("cp " + sim_process::Quoted(Dir + "/t.csv.meta.json") + " " +
                               sim_process::Quoted(Dir + "/c.csv.meta.json"))
                                  .c_str()),
                  0);
        // All of this happens in one folder, so the merge's outputs get an m in front and leave
        // the originals intact for the second variant.
        const sim_process::Result drawn = sim_process::Run(
            sim_process::Words(
                "--merge c.csv --table m.csv --summary mu.csv --stats ms.csv --plot mp.png"),
            Dir);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // The comparison is with the original text, so the merged table must have plain "\n" line
        // ends again, the last one included.
        EXPECT_EQ(Slurp(Dir + "/m.csv"), table);
        for (const char* name : {"u.csv", "s.csv", "p.png"})
            EXPECT_EQ(Slurp(Dir + "/m" + name), Slurp(Dir + "/" + name)) << name;
    }
}

// What cannot be drawn again is refused before any output, with one line naming why.
struct Bad_Table {
    const char* name;
    // Joined to a cd with &&, so it must exit with 0; "true" stands where nothing needs changing.
    const char* prepare; // shell commands run in the folder, after a finished experiment in it
    const char* merge;   // the merge's parts
    // Searched for within stderr, so it may be just a part of the line.
    const char* message;
};

class Sim_Bad_Table_Merge : public sim_process::Folder,
                            public ::testing::WithParamInterface<Bad_Table> {};

TEST_P(Sim_Bad_Table_Merge, IsRefused) {
    const std::string in_dir = Dir;
    ASSERT_EQ(
        sim_process::Run(
            sim_process::Words("--seed 1 --ticks 30 --vary num_eggs=2,3 --repetitions 2 --every 10 "
                               "--table t.csv"),
            in_dir)
            .status,
        0);
    // Half of a sharded experiment, for the case that names a part next to a finished table.
    ASSERT_EQ(
        sim_process::Run(
            sim_process::Words("--seed 1 --ticks 30 --repetitions 2 --shard 1/2 --table part1.csv"),
            in_dir)
            .status,
        0);
    // sed exits with 0 even if its pattern matches nothing, so this catches only commands that
    // fail outright.
    ASSERT_EQ(
        std::system(("cd " + sim_process::Quoted(in_dir) + " && " + GetParam().prepare).c_str()),
        0);
    // Taken after the preparation, so files it added or removed are not counted against the merge.
    const std::string before = Listing();
    // An output is requested on purpose: without one, an unchanged listing would not show that the
    // refusal came before writing.
    const sim_process::Result r = sim_process::Run(
        sim_process::Words(std::string("--merge ") + GetParam().merge + " --stats out.csv"),
        in_dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Sim_Bad_Table_Merge,
    ::testing::Values(
        Bad_Table{"table_and_part", "true", "t.csv part1.csv",
                  "not both: t.csv is a finished table, not an experiment journal, "
                  "and part1.csv is a part"},
        Bad_Table{"survival_without_until", "true", "t.csv --survival sv.csv",
                  "option --survival: the experiment of table t.csv has no --until"},
        Bad_Table{"two_tables", "cp t.csv t2.csv && cp t.csv.meta.json t2.csv.meta.json",
                  "t.csv t2.csv", "one finished experiment's table at a time"},
        Bad_Table{"no_record", "rm t.csv.meta.json", "t.csv",
                  "is read with the record beside it: cannot read experiment file "
                  "t.csv.meta.json"},
        Bad_Table{"seed_changed", "sed -i '6s/^2,2,/2,9,/' t.csv", "t.csv",
                  "table t.csv line 6: run 2 has seed 9 where its experiment has 2"},
        Bad_Table{"run_missing", "sed -i '/^2,/d' t.csv", "t.csv",
                  "run 3 where run 2 of 4 was due"},
        Bad_Table{"cut_short", "head -n 10 t.csv > c.csv && mv c.csv t.csv", "t.csv",
                  "line 10: run 3 ends at tick 0, before its experiment's 30 ticks"},
        // Each run has rows at ticks 0, 10, 20 and 30, run 1 on lines 2 to 5.
        Bad_Table{"last_row_of_a_run_removed", "sed -i '5d' t.csv", "t.csv",
                  "line 4: run 1 ends at tick 20, before its experiment's 30 ticks"},
        Bad_Table{"middle_row_removed", "sed -i '3d' t.csv", "t.csv",
                  "line 3: run 1 has tick 20 where its experiment measures tick 10"},
        Bad_Table{"tick_off_the_grid", "sed -i '3s/^1,1,1,2,10,/1,1,1,2,15,/' t.csv", "t.csv",
                  "line 3: run 1 has tick 15 where its experiment measures tick 10"},
        Bad_Table{"tick_past_the_end", "sed -i '5s/^1,1,1,2,30,/1,1,1,2,40,/' t.csv", "t.csv",
                  "line 5: run 1 has tick 40 past its experiment's 30 ticks"},
        Bad_Table{"record_ticks_altered",
                  "sed -i 's/\"ticks\": \"30\"/\"ticks\": \"20\"/' t.csv.meta.json", "t.csv",
                  "line 5: run 1 has tick 30 past its experiment's 20 ticks"},
        Bad_Table{"record_every_altered",
                  "sed -i 's/\"every\": \"10\"/\"every\": \"15\"/' t.csv.meta.json", "t.csv",
                  "line 3: run 1 has tick 10 where its experiment measures tick 15"},
        Bad_Table{"record_until_added",
                  "sed -i '0,/\"every\": \"10\",/s//\"every\": \"10\", \"until\": "
                  "{\"metric\": \"hill_woods\", \"op\": \">=\", \"value\": \"0\"},/' "
                  "t.csv.meta.json",
                  "t.csv", "line 2: run 1 goes on after tick 0, whose figures meet --until"},
        Bad_Table{"cell_not_a_number", "sed -i '2s/,0,/,x,/' t.csv", "t.csv", "not a whole number"},
        // Runs 3 and 4 are of combination 2, num_eggs=3; run 3 starts on line 10.
        Bad_Table{"combination_changed", "sed -i '10s/^3,3,2,3,/3,3,1,3,/' t.csv", "t.csv",
                  "line 10: run 3 has combination 1 where its experiment has 2"},
        Bad_Table{"combination_not_a_number", "sed -i '10s/^3,3,2,/3,3,x,/' t.csv", "t.csv",
                  "line 10: run 3 has combination x where its experiment has 2"},
        // A table of format 1 is checked as closely.
        Bad_Table{"older_table_value_changed",
                  "sed -i -E 's/^([^,]*,[^,]*),[^,]*,/\\1,/' t.csv && sed -i '10s/^3,3,3,/3,3,2,/' "
                  "t.csv",
                  "t.csv", "line 10: run 3 has 2 where its experiment has 3"},
        Bad_Table{"header_without_the_column", "sed -i '1s/,combination,/,/' t.csv", "t.csv",
                  "line 2: 13 cells where the header has 12"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
