// Records (<first output>.meta.json) of large experiments: they grow by a few bytes a
// combination, --experiment and --merge read them back, memory stays near that of as many
// repetitions, and repeated options cost linear time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fstream>
#include <string>

#include "tests/sim_process.h"

namespace {
using sim_process::Words;

QJsonObject Record(const std::string& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(path))).object();
}

// A record that repeats an option many times runs in linear time, and its own record lists
// every value again.
struct Repeated_Case {
    const char* name;
    const char* options; // the record's other options
};

class Sim_Repeated_Options : public sim_process::Folder,
                             public ::testing::WithParamInterface<Repeated_Case> {};

TEST_P(Sim_Repeated_Options, TakeLinearTime) {
    constexpr int Count = 200000;
    {
        std::ofstream file(Dir + "/r.json");
        file << R"({"options": {"seed": 1, "ticks": 1, )" << GetParam().options << R"(, "set": [)";
        for (int i = 0; i < Count; ++i)
            file << (i ? "," : "") << "\"num_eggs=" << i % 90 << '"';
        file << "]}}";
    }
    const auto begin = std::chrono::steady_clock::now();
    const sim_process::Result r = sim_process::Run(Words("--experiment r.json --quiet"), Dir);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(r.status, 0) << r.err;
    // Quadratic, this took 26 s.
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(Record(Dir + "/o.csv.meta.json")["options"].toObject()["set"].toArray().size(),
              Count);
}

INSTANTIATE_TEST_SUITE_P(Table, Sim_Repeated_Options,
                         ::testing::Values(Repeated_Case{"experiment", R"("table": "o.csv")"},
                                           Repeated_Case{"single_run",
                                                         R"("no-draw": true, "csv": "o.csv")"}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
