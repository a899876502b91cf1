// No output of a run may be a file the run reads: the design, or the record it runs again,
// under any spelling of its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/sim_process.h"

namespace {
// The folder holds a design, a record of an experiment (its table out.csv, so that the record
// beside the results would be out.csv.meta.json itself), a record of a single run, and a link
// to each.
struct Input_Case {
    const char* name;
    const char* args;
    const char* refusal; // the end of the one line
};

class Sim_Input_As_Output : public sim_process::Folder,
                            public ::testing::WithParamInterface<Input_Case> {};

TEST_P(Sim_Input_As_Output, IsRefusedAndKept) {
    const std::string design = "num_eggs\n1\n2\n";
    const std::string record =
        R"({"options": {"seed": 5, "ticks": 20, "vary": ["num_eggs=2,4"], "table": "out.csv"}})";
    const std::string single = R"({"options": {"seed": 5, "ticks": 20, "trace": "tr.txt"}})";
    std::ofstream(Dir + "/d.csv") << design;
    std::ofstream(Dir + "/out.csv.meta.json") << record;
    std::ofstream(Dir + "/single.json") << single;
    ASSERT_EQ(symlink("d.csv", (Dir + "/d_link.csv").c_str()), 0);
    ASSERT_EQ(symlink("out.csv.meta.json", (Dir + "/record_link.json").c_str()), 0);
    ASSERT_EQ(symlink("single.json", (Dir + "/single_link.json").c_str()), 0);
    const std::string before = Listing();
    const sim_process::Result r =
        sim_process::Run(sim_process::Words(std::string(GetParam().args) + " --quiet"), Dir);
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string want = std::string(GetParam().refusal) + "\n";
    EXPECT_TRUE(r.err.size() >= want.size() && r.err.ends_with(want) &&
                r.err.find('\n') == r.err.size() - 1)
        << r.err;
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(sim_process::Slurp(Dir + "/d.csv"), design);
    EXPECT_EQ(sim_process::Slurp(Dir + "/out.csv.meta.json"), record);
    EXPECT_EQ(sim_process::Slurp(Dir + "/single.json"), single);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Input_As_Output,
    ::testing::Values(
        Input_Case{"design_as_table", "--seed 1 --ticks 20 --design d.csv --table d.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_summary_spelt_otherwise",
                   "--seed 1 --ticks 20 --design d.csv --summary ./d.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_stats_through_a_link",
                   "--seed 1 --ticks 20 --design d.csv --stats d_link.csv",
                   "is the design file d.csv"},
        Input_Case{"design_as_survival",
                   "--seed 1 --ticks 20 --design ./d.csv --until living_ants=0 --survival d.csv",
                   "is the design file ./d.csv"},
        Input_Case{"record_as_the_record_beside_results", "--experiment out.csv.meta.json",
                   "is the experiment file out.csv.meta.json"},
        Input_Case{"record_as_table", "--experiment out.csv.meta.json --table ./out.csv.meta.json",
                   "is the experiment file out.csv.meta.json"},
        Input_Case{"record_as_stats_through_a_link",
                   "--experiment record_link.json --stats out.csv.meta.json",
                   "is the experiment file record_link.json"},
        Input_Case{"single_runs_record_as_trace", "--experiment single.json --trace single.json",
                   "is the experiment file single.json"},
        Input_Case{"single_runs_record_as_csv_through_a_link",
                   "--experiment single.json --csv single_link.json",
                   "is the experiment file single.json"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

// Every input of every mode made each of that mode's outputs, under each spelling: generated
// from a table of modes rather than listed. An output is a path option, or a file named after
// the first output (the journal, the record of the results) and given through that option.
namespace {
enum TName { Settings_Name, Design_Name, Part_Name, Table_Name, Record_Name, Name_Count };
constexpr const char* Placeholders[Name_Count] = {"{settings}", "{design}", "{part}", "{table}",
                                                  "{record}"};
constexpr const char* Base_Names[Name_Count] = {
    "settings file.ini", "design file.csv", "part 1.csv", "finished table.csv", "the record.json"};

struct TInput {
    const char* Tag;
    const char* Role;    // what the refusal calls it
    TName Name;          // its own name, or the one its name is made from
    const char* Derived; // appended to that name; empty for a file named freely
    // The journal resumed is named after --table, so another --table names another journal.
    bool Follows_Table;
};
const TInput Settings_File{"settings", "the settings file", Settings_Name, "", false};
const TInput Design_File{"design", "the design file", Design_Name, "", false};
const TInput Journal{"journal", "the experiment's journal", Part_Name, ".journal", true};
const TInput Part{"part", "the part", Part_Name, "", false};
const TInput Part_Journal{"part_journal", "the part's journal", Part_Name, ".journal", false};
const TInput Table{"table", "the part", Table_Name, "", false};
const TInput Table_Record{"table_record", "the part's record", Table_Name, ".meta.json", false};
const TInput Record{"record", "the experiment file", Record_Name, "", false};

struct TOutput {
    const char* Tag;
    const char* Option;
    const char* Suffix; // what the file's name must end with
    bool Derived;       // the file is the option's path with Suffix added
};
const TOutput Trace{"trace", "--trace", "", false}, Csv{"csv", "--csv", "", false},
    Png{"png", "--png", "", false}, Plot{"plot", "--plot", ".png", false},
    Video{"video", "--video", ".gif", false}, Summary{"summary", "--summary", "", false},
    Table_Out{"table", "--table", "", false}, Stats{"stats", "--stats", "", false},
    Survival{"survival", "--survival", "", false},
    Journal_Out{"journal", "--table", ".journal", true},
    Results_Record{"record", "--table", ".meta.json", true},
    Single_Record{"record", "--trace", ".meta.json", true};
const std::vector<TOutput> Single_Outputs = {Trace, Csv, Png, Plot, Video, Summary, Single_Record};
const std::vector<TOutput> Runs_Outputs = {Trace, Csv, Png, Plot, Summary, Single_Record};
const std::vector<TOutput> Experiment_Outputs = {Table_Out, Summary,     Stats,         Plot,
                                                 Survival,  Journal_Out, Results_Record};
const std::vector<TOutput> Merge_Outputs = {Table_Out, Summary,  Stats,
                                            Plot,      Survival, Results_Record};

struct TMode {
    const char* Tag;
    std::string Words; // the placeholders stand for whole words
    std::vector<TInput> Inputs;
    std::vector<TOutput> Outputs;
    std::vector<std::string> Setup; // runs that make the inputs
    const char* Record_Text;        // the record's, when the mode has one
};

const std::vector<TMode>& Modes() {
    const std::string first_shard = "--seed 1 --ticks 20 --ini {settings} --design {design} "
                                    "--until living_ants=0 --shard 1/2 --table {part}";
    static const std::vector<TMode> modes = {
        {"single",
         "--seed 1 --ticks 20 --ini {settings}",
         {Settings_File},
         Single_Outputs,
         {},
         nullptr},
        {"runs",
         "--seed 1 --ticks 20 --runs 2 --ini {settings} --summary 'runs summary.csv'",
         {Settings_File},
         Runs_Outputs,
         {},
         nullptr},
        {"vary",
         "--seed 1 --ticks 20 --ini {settings} --vary num_eggs=1,2 --until living_ants=0 "
         "--table table.csv",
         {Settings_File},
         Experiment_Outputs,
         {},
         nullptr},
        {"design",
         "--seed 1 --ticks 20 --ini {settings} --design {design} --until living_ants=0 --table "
         "table.csv",
         {Settings_File, Design_File},
         Experiment_Outputs,
         {},
         nullptr},
        {"sample",
         "--seed 1 --ticks 20 --ini {settings} --sample lhs:2 --vary num_eggs=1..3 --until "
         "living_ants=0 --table table.csv",
         {Settings_File},
         Experiment_Outputs,
         {},
         nullptr},
        {"shard",
         "--seed 1 --ticks 20 --ini {settings} --design {design} --until living_ants=0 --shard "
         "2/2 --table table.csv",
         {Settings_File, Design_File},
         Experiment_Outputs,
         {},
         nullptr},
        {"resume",
         first_shard + " --resume",
         {Settings_File, Design_File, Journal},
         Experiment_Outputs,
         {first_shard},
         nullptr},
        {"merge",
         "--table merged.csv --merge {part} 'part 2.csv'",
         {Part, Part_Journal},
         Merge_Outputs,
         {first_shard, "--seed 1 --ticks 20 --ini {settings} --design {design} --until "
                       "living_ants=0 --shard 2/2 --table 'part 2.csv'"},
         nullptr},
        {"merge_table",
         "--table redrawn.csv --merge {table}",
         {Table, Table_Record},
         Merge_Outputs,
         {"--seed 1 --ticks 20 --ini {settings} --vary num_eggs=1,2 --until living_ants=0 "
          "--table {table}"},
         nullptr},
        {"experiment_record",
         "--experiment {record}",
         {Record, Settings_File},
         Experiment_Outputs,
         {},
         R"({"options": {"seed": 5, "ticks": 20, "ini": "{settings}", "vary": ["num_eggs=2,4"],
             "until": "living_ants=0", "table": "out.csv"}})"},
        {"single_record",
         "--experiment {record}",
         {Record, Settings_File},
         Single_Outputs,
         {},
         R"({"options": {"seed": 5, "ticks": 20, "ini": "{settings}", "trace": "tr.txt"}})"},
    };
    return modes;
}

enum class TSpelling { Same, Dot, Up, Absolute, Link };
constexpr const char* Spelling_Tags[] = {"same", "dot", "up", "absolute", "link"};

struct TCase {
    std::string Name;
    const TMode* Mode;
    TInput Input;
    TOutput Output;
    TSpelling Spelling;
    std::string Names[Name_Count]; // the files' names in this case
    std::string File;              // the input's
};

void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    size_t other = 0; // the other spelling goes round ./, sub/.. and the absolute path
    for (const TMode& mode : Modes())
        for (const TInput& input : mode.Inputs)
            for (const TOutput& output : mode.Outputs) {
                if (input.Follows_Table && std::string(output.Option) == "--table") continue;
                const TSpelling spellings[] = {TSpelling::Same, TSpelling(1 + other++ % 3),
                                               TSpelling::Link};
                for (const TSpelling spelling : spellings) {
                    TCase c{"", &mode, input, output, spelling, {}, ""};
                    for (int n = 0; n < Name_Count; ++n)
                        c.Names[n] = Base_Names[n];
                    if (!*input.Derived) c.Names[input.Name] += output.Suffix;
                    c.File = c.Names[input.Name] + input.Derived;
                    // Only a link can give such a file the name the option asks for, and a
                    // derived file named after the input's own name would be another input.
                    if (spelling != TSpelling::Link &&
                        (!c.File.ends_with(output.Suffix) || (output.Derived && *input.Derived)))
                        continue;
                    c.Name = std::string(mode.Tag) + "_" + input.Tag + "_as_" + output.Tag + "_" +
                             Spelling_Tags[int(spelling)];
                    cases.push_back(std::move(c));
                }
            }
    return cases;
}

class Sim_Input_As_Output_Every : public sim_process::Folder,
                                  public ::testing::WithParamInterface<TCase> {
  protected:
    // The words of text with each placeholder replaced by its file's name.
    std::vector<std::string> Args(const std::string& text) const {
        std::vector<std::string> words = sim_process::Words(text);
        for (std::string& w : words)
            for (int n = 0; n < Name_Count; ++n)
                if (w == Placeholders[n]) w = GetParam().Names[n];
        words.push_back("--quiet");
        return words;
    }

    static std::string Command(const std::vector<std::string>& args) {
        std::string line = "velbor-sim";
        for (const std::string& a : args)
            line += " " + sim_process::Quoted(a);
        return line;
    }
};

TEST_P(Sim_Input_As_Output_Every, IsRefusedAndKept) {
    const TCase& c = GetParam();
    // A folder whose path holds a space; an empty settings file, which a journal could start
    // over in.
    const std::string here = Dir + "/a folder";
    ASSERT_TRUE(std::filesystem::create_directories(here + "/sub"));
    std::ofstream(here + "/" + c.Names[Settings_Name]).close();
    std::ofstream(here + "/" + c.Names[Design_Name]) << "num_eggs\n1\n2\n";
    if (c.Mode->Record_Text) {
        std::string text = c.Mode->Record_Text;
        const std::string placeholder = Placeholders[Settings_Name];
        text.replace(text.find(placeholder), placeholder.size(), c.Names[Settings_Name]);
        std::ofstream(here + "/" + c.Names[Record_Name]) << text;
    }
    for (const std::string& setup : c.Mode->Setup) {
        const sim_process::Result made = sim_process::Run(Args(setup), here);
        ASSERT_EQ(made.status, 0) << Command(Args(setup)) << "\n" << made.err;
    }
    const std::string input = here + "/" + c.File;
    const std::string bytes = Slurp(input);

    std::string path = c.File;
    if (c.Spelling == TSpelling::Dot) path = "./" + c.File;
    if (c.Spelling == TSpelling::Up) path = "sub/../" + c.File;
    if (c.Spelling == TSpelling::Absolute) path = here + "/" + c.File;
    if (c.Spelling == TSpelling::Link) {
        path = "link to " + c.File + (c.File.ends_with(c.Output.Suffix) ? "" : c.Output.Suffix);
        ASSERT_EQ(symlink(c.File.c_str(), (here + "/" + path).c_str()), 0) << path;
    }
    if (c.Output.Derived) path.resize(path.size() - std::string(c.Output.Suffix).size());
    // The output asked for replaces the mode's own of that option.
    std::vector<std::string> args = Args(c.Mode->Words);
    const auto own = std::find(args.begin(), args.end(), c.Output.Option);
    if (own != args.end())
        own[1] = path;
    else
        args.insert(args.begin(), {c.Output.Option, path});

    const std::string before = Listing();
    const sim_process::Result r = sim_process::Run(args, here);
    const std::string tail = std::string(" is ") + c.Input.Role + " " + c.File + "\n";
    EXPECT_EQ(r.status, 2) << Command(args) << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with("velbor-sim: ") && r.err.ends_with(tail) &&
                r.err.find('\n') == r.err.size() - 1)
        << Command(args) << "\nwanted a line ending '" << tail << "', got: " << r.err;
    EXPECT_EQ(Listing(), before) << Command(args);
    EXPECT_EQ(Slurp(input), bytes) << Command(args);
}

INSTANTIATE_TEST_SUITE_P(Generated, Sim_Input_As_Output_Every, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });
} // namespace
