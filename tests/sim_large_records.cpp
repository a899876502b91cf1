// Records (<first output>.meta.json) of large experiments: they grow by a few bytes a
// combination, --experiment and --merge read them back, and a record that repeats an option many
// times runs with every value. Their time and memory are measured by bench/record_scale.sh.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <string>

#include "tests/sim_process.h"
#include "world/settings_keys.h"

namespace {
using sim_process::Words;

QJsonObject Record(const std::string& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(path))).object();
}

// A large experiment: how its combinations are given, their number, and the bytes of record it
// may take for each.
struct Large_Case {
    const char* name;
    const char* combinations; // {D} is a design file of count rows
    long count;
    long record_bytes_each;
};

class Sim_Large_Record : public sim_process::Folder,
                         public ::testing::WithParamInterface<Large_Case> {};

// The record of a large experiment is small, and is read back by --experiment (the same table,
// byte for byte) and by --merge.
TEST_P(Sim_Large_Record, StaysSmallAndReadsBack) {
    const Large_Case& c = GetParam();
    std::string combinations = c.combinations;
    if (const size_t at = combinations.find("{D}"); at != std::string::npos) {
        std::ofstream design(Dir + "/d.csv");
        design << "num_eggs,num_vetvicek\n";
        for (long r = 0; r < c.count; ++r)
            design << r % 91 << ',' << r % 1001 << '\n';
        combinations.replace(at, 3, "d.csv");
    }
    const std::string cheap = "--seed 3 --ticks 0 --set num_tolvek=1 --quiet ";
    const sim_process::Result ran =
        sim_process::Run(Words(cheap + combinations + " --table t.csv"), Dir);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const long bytes = long(Slurp(Dir + "/t.csv.meta.json").size());
    EXPECT_LE(bytes, 8192 + c.record_bytes_each * c.count)
        << bytes / c.count << " bytes a combination";

    const sim_process::Result again =
        sim_process::Run(Words("--experiment t.csv.meta.json --table t2.csv --quiet"), Dir);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Slurp(Dir + "/t2.csv") == Slurp(Dir + "/t.csv"));
    const sim_process::Result merged =
        sim_process::Run(Words("--merge t.csv --summary u.csv --quiet"), Dir);
    EXPECT_EQ(merged.status, 0) << merged.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Large_Record,
    ::testing::Values(
        // Each combination had 256 bytes of record.
        Large_Case{"grid_of_one_key", "--vary num_eggs=0:1:49999", 50000, 16},
        Large_Case{"grid_of_two_keys", "--vary num_eggs=0:1:89 --vary num_vetvicek=0:1:555",
                   90 * 556, 16},
        // The design's rows are in the options too.
        Large_Case{"design", "--design {D}", 50000, 32},
        Large_Case{"sample", "--sample lhs:50000 --vary num_eggs=0..90 --vary num_vetvicek=0..1000",
                   50000, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// A record written before the combinations had their compact form, one object of every setting
// per combination, still runs again and still merges its table.
TEST_F(Sim_Large_Record, AnEarlierRecordWithEveryCombinationWholeIsStillRead) {
    const std::string args = "--seed 4 --ticks 30 --vary num_eggs=2,4 --repetitions 2 --every 10 ";
    ASSERT_EQ(sim_process::Run(Words(args + "--table t.csv --stats s.csv"), Dir).status, 0);
    QJsonObject record = Record(Dir + "/t.csv.meta.json");
    QJsonArray whole;
    for (const int eggs : {2, 4}) {
        QJsonObject settings;
        for (const TSetting_Key& k : Setting_Keys())
            settings[k.Key] = k.Key == std::string("num_eggs") ? eggs : k.Default;
        whole.append(settings);
    }
    record["combinations"] = whole;
    std::ofstream(Dir + "/t.csv.meta.json") << QJsonDocument(record).toJson().toStdString();

    sim_process::Result r =
        sim_process::Run(Words("--experiment t.csv.meta.json --table t2.csv --stats s2.csv"), Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/t2.csv"), Slurp(Dir + "/t.csv"));
    EXPECT_EQ(Slurp(Dir + "/s2.csv"), Slurp(Dir + "/s.csv"));
    r = sim_process::Run(Words("--merge t.csv --stats s3.csv"), Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Dir + "/s3.csv"), Slurp(Dir + "/s.csv"));
    // The merge's own record has the settings the earlier one gave.
    EXPECT_EQ(Record(Dir + "/s3.csv.meta.json")["combinations"],
              Record(Dir + "/t2.csv.meta.json")["combinations"]);
}

// The note on values outside the world's range counts a million of them.
TEST_F(Sim_Large_Record, ANoteCountsAMillionValues) {
    const sim_process::Result r = sim_process::Run(
        Words("--seed 1 --ticks 0 --vary num_tolvek=0:1:999999 --shard 1/1000000 --table t.csv "
              "--quiet"),
        Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "velbor-sim: note: --vary num_tolvek=1001,1002,1003,1004,1005,... (998999 "
                     "values) are outside 0..1000, the range the world uses; 1000 is used\n");
}

// A record that repeats an option many times runs, and its own record lists every value again.
struct Repeated_Case {
    const char* name;
    const char* options; // the record's other options
};

class Sim_Repeated_Options : public sim_process::Folder,
                             public ::testing::WithParamInterface<Repeated_Case> {};

TEST_P(Sim_Repeated_Options, AreAllListedAgain) {
    constexpr int Count = 200000;
    {
        std::ofstream file(Dir + "/r.json");
        file << R"({"options": {"seed": 1, "ticks": 1, )" << GetParam().options << R"(, "set": [)";
        for (int i = 0; i < Count; ++i)
            file << (i ? "," : "") << "\"num_eggs=" << i % 90 << '"';
        file << "]}}";
    }
    const sim_process::Result r = sim_process::Run(Words("--experiment r.json --quiet"), Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Record(Dir + "/o.csv.meta.json")["options"].toObject()["set"].toArray().size(),
              Count);
}

INSTANTIATE_TEST_SUITE_P(Table, Sim_Repeated_Options,
                         ::testing::Values(Repeated_Case{"experiment", R"("table": "o.csv")"},
                                           Repeated_Case{"single_run",
                                                         R"("no-draw": true, "csv": "o.csv")"}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
