#include "sim/experiment/finished_table.h"

#include <charconv>
#include <filesystem>

#include "sim/cli/experiment_options.h"
#include "sim/run/metrics.h"

namespace {
constexpr const char* Table_Start = "run,seed,";

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
        cells.push_back(line.substr(from, comma - from));
    cells.push_back(line.substr(from));
    return cells;
}

// A line as a spreadsheet may have saved it, with CRLF.
bool Get_Line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (line.ends_with('\r')) line.pop_back();
    return true;
}

template <typename T> bool Number(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}
} // namespace

bool TFinished_Table::Looks_Like_Table(const std::string& path) {
    // Only a regular file is looked into: a FIFO would hold the look until a writer came.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    std::string first;
    return std::getline(in, first) && first.rfind(Table_Start, 0) == 0;
}

TResult TFinished_Table::Refused(const std::string& what) const {
    return TResult::Fail(TFailure_Kind::Usage, "--merge: table " + Path_ + " line " +
                                                   std::to_string(Line_Number_) + ": " + what);
}

TResult TFinished_Table::Open(const std::string& path, const TExperiment_Plan& plan) {
    Plan_ = &plan;
    Path_ = path;
    In_.open(path, std::ios::binary);
    std::string header;
    if (!In_ || !Get_Line(In_, header))
        return TResult::Fail(TFailure_Kind::Usage, "--merge: cannot read table " + path);
    Line_Number_ = 1;
    // The varied keys stand between the seed and the tick.
    Keys_ = plan.Values(0).size();
    const std::string end = "tick," + Metric_Names(",");
    const std::vector<std::string> cells = Split(header);
    if (header.rfind(Table_Start, 0) != 0 || !header.ends_with(end) ||
        cells.size() != 3 + Keys_ + Metric_Count)
        return Refused("the header is not the table of its record's experiment");
    return {};
}

bool TFinished_Table::Read_Row() {
    std::string line;
    if (!Get_Line(In_, line)) return false;
    ++Line_Number_;
    Cells_ = Split(line);
    return true;
}

TResult TFinished_Table::Next(TRun_Record& record, bool& more) {
    record = TRun_Record();
    more = false;
    const TExperiment_Options& e = Plan_->Options().Experiment;
    for (;;) {
        if (!Pending_ && !Read_Row()) break;
        Pending_ = true;
        if (Cells_.size() != 3 + Keys_ + Metric_Count)
            return Refused(std::to_string(Cells_.size()) + " cells where the header has " +
                           std::to_string(3 + Keys_ + Metric_Count));
        uint64_t run = 0, seed = 0;
        if (!Number(Cells_[0], run) || !Number(Cells_[1], seed))
            return Refused("the run and seed are not whole numbers");
        if (record.Run != 0 && run != record.Run) break; // the next run's first row
        if (run != Last_Run_ + 1 || run > Plan_->Runs())
            return Refused("run " + std::to_string(run) + " where run " +
                           std::to_string(Last_Run_ + 1) + " of " + std::to_string(Plan_->Runs()) +
                           " was due");
        if (seed != Plan_->Seed(run))
            return Refused("run " + std::to_string(run) + " has seed " + Cells_[1] +
                           " where its experiment has " + std::to_string(Plan_->Seed(run)));
        const std::vector<int32_t> values = Plan_->Values(Plan_->Combination(run));
        for (size_t k = 0; k < Keys_; ++k) {
            int32_t v = 0;
            if (!Number(Cells_[2 + k], v) || v != values[k])
                return Refused("run " + std::to_string(run) + " has " + Cells_[2 + k] +
                               " where its experiment has " + std::to_string(values[k]));
        }
        TTick_Figures f;
        bool read = Number(Cells_[2 + Keys_], f.Tick);
        for (size_t m = 0; m < Metric_Count; ++m)
            read = read && Number(Cells_[3 + Keys_ + m], f.*Metrics[m].Field);
        if (!read) return Refused("a tick or metric is not a whole number");
        if (!record.Rows.empty() && f.Tick <= record.Rows.back().Tick)
            return Refused("tick " + Cells_[2 + Keys_] + " does not follow tick " +
                           std::to_string(record.Rows.back().Tick));
        record.Run = run;
        record.Rows.push_back(f);
        Pending_ = false;
    }
    if (record.Run == 0) {
        if (Last_Run_ != Plan_->Runs())
            return Refused("the table ends after run " + std::to_string(Last_Run_) + " of " +
                           std::to_string(Plan_->Runs()));
        return {};
    }
    // What the journal held beside the rows: where the run ended and why.
    Last_Run_ = record.Run;
    record.Ticks_Run = record.Rows.back().Tick;
    record.By_Until = e.Until && Until_Met(*e.Until, Metric(record.Rows.back(), e.Until->Metric));
    more = true;
    return {};
}
