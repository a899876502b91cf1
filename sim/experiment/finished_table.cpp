/*
 * Reads a results table back into run records and checks it row by row against the plan it should
 * have come from. Open checks the header and works out where the columns lie; each call of Next
 * then gathers the consecutive rows of one run. The end of a run shows only in the first row of
 * the next, so that row stays in Cells_ with Pending_ set until the following call. Check_Ticks
 * judges the gathered run as a whole, and a mismatch is refused as a Usage failure that names the
 * table's line.
 */
#include "sim/experiment/finished_table.h"

#include <charconv>
#include <filesystem>

#include "sim/cli/experiment_options.h"
#include "sim/experiment/experiment_journal.h"
#include "sim/run/metrics.h"

namespace {
constexpr const char* Table_Start = "run,seed,";

// Empty cells are kept, so n commas give n + 1 cells: "1,,3" gives three, and an empty line gives
// one empty cell. The cell count checked against Width_ relies on this. Quotes have no special
// meaning.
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
    // A last line without a newline still counts. A carriage return left in place would spoil the
    // last cell, failing the header's ending and the last metric of a row.
    if (!std::getline(in, line)) return false;
    if (line.ends_with('\r')) line.pop_back();
    return true;
}

template <typename T> bool Number(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole cell has to be the number: "12x", " 12", an empty cell and a value too large for T
    // are all refused, and so is a minus sign when T is unsigned.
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

// A journal beside the table, at the same path with ".journal" added, means it does not count as
// finished, however complete its rows look.
bool TFinished_Table::Is_Finished_Table(const std::string& part) {
    std::error_code ec;
    return !TExperiment_Journal::Looks_Like_Journal(part) &&
           !std::filesystem::exists(part + ".journal", ec) && Looks_Like_Table(part);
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
    // The combination and the varied keys stand between the seed and the tick; a table of
    // format 1, written before the combination had a column, lacks it and is read the same.
    const std::vector<std::string> cells = Split(header);
    Combination_Column_ = cells.size() > 2 && cells[2] == "combination";
    Keys_ = plan.Values(0).size();
    // The flag adds 0 or 1: with a combination column the keys start at index 3, without it at 2.
    // Two keys then make Width_ 3 + 2 + 1 + Metric_Count, the 1 being the tick.
    First_Key_ = 2 + Combination_Column_;
    Width_ = First_Key_ + Keys_ + 1 + Metric_Count;
    const std::string end = "tick," + Metric_Names(",");
    if (header.rfind(Table_Start, 0) != 0 || !header.ends_with(end) || cells.size() != Width_)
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

// A run of the experiment has a row at tick 0 and every --every-th tick while it runs (only when
// --every is given), and one at its last tick: --ticks, or the first tick whose figures meet
// --until. Any other rows are not what the experiment could have written.
TResult TFinished_Table::Check_Ticks(const TRun_Record& record) const {
    const TSim_Options& o = Plan_->Options();
    const TExperiment_Options& e = o.Experiment;
    const std::string run = "run " + std::to_string(record.Run);
    // The line comes from Row_Lines_ and not from Line_Number_, which may already stand at the
    // first row of the next run.
    const auto refused_at = [&](size_t row, const std::string& what) {
        return TResult::Fail(TFailure_Kind::Usage, "--merge: table " + Path_ + " line " +
                                                       std::to_string(Row_Lines_[row]) + ": " +
                                                       run + " " + what);
    };
    const size_t n = record.Rows.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint64_t tick = record.Rows[i].Tick;
        // Row i has to be at tick i * Every, so with --every 10 the rows before the last are 0,
        // 10, 20 and so on, with no gap.
        if (e.Every == 0 || tick != i * e.Every)
            return refused_at(i, "has tick " + std::to_string(tick) +
                                     " where its experiment measures " +
                                     (e.Every == 0 ? std::string("only the last tick")
                                                   : "tick " + std::to_string(i * e.Every)));
        if (Until_Met(e.Until, record.Rows[i]))
            return refused_at(i, "goes on after tick " + std::to_string(tick) +
                                     ", whose figures meet --until");
    }
    // The rows before are in order, so the last follows the grid's tick before it; the grid's next
    // tick would have been a row of its own.
    const TTick_Figures& last = record.Rows.back();
    const auto refused = [&](const std::string& what) { return refused_at(n - 1, what); };
    if (last.Tick > o.Ticks)
        return refused("has tick " + std::to_string(last.Tick) + " past its experiment's " +
                       std::to_string(o.Ticks) + " ticks");
    // With --every 10 and four rows, the first three are at 0, 10 and 20, so the last may be at 27
    // or 30. At 37 it would have skipped the row due at 30.
    if (e.Every != 0 && last.Tick > (n - 1) * e.Every)
        return refused("has tick " + std::to_string(last.Tick) +
                       " where its experiment measures tick " + std::to_string((n - 1) * e.Every));
    if (last.Tick < o.Ticks && !Until_Met(e.Until, last))
        return refused("ends at tick " + std::to_string(last.Tick) + ", before its experiment's " +
                       std::to_string(o.Ticks) + " ticks, on figures that do not meet " +
                       (e.Until ? std::string("its --until") : std::string("an --until")));
    return {};
}

TResult TFinished_Table::Next(TRun_Record& record, bool& more) {
    record = TRun_Record();
    Row_Lines_.clear();
    more = false;
    const TExperiment_Options& e = Plan_->Options().Experiment;
    for (;;) {
        // A row held over from the previous call is used before another is read; otherwise the
        // first row of each later run would be lost.
        if (!Pending_ && !Read_Row()) break;
        Pending_ = true;
        if (Cells_.size() != Width_)
            return Refused(std::to_string(Cells_.size()) + " cells where the header has " +
                           std::to_string(Width_));
        uint64_t run = 0, seed = 0;
        if (!Number(Cells_[0], run) || !Number(Cells_[1], seed))
            return Refused("the run and seed are not whole numbers");
        if (record.Run != 0 && run != record.Run) break; // the next run's first row
        // Last_Run_ moves on only when a run is complete, so this holds for each of its rows and
        // refuses gaps, repeats and runs out of order.
        if (run != Last_Run_ + 1 || run > Plan_->Runs())
            return Refused("run " + std::to_string(run) + " where run " +
                           std::to_string(Last_Run_ + 1) + " of " + std::to_string(Plan_->Runs()) +
                           " was due");
        if (seed != Plan_->Seed(run))
            return Refused("run " + std::to_string(run) + " has seed " + Cells_[1] +
                           " where its experiment has " + std::to_string(Plan_->Seed(run)));
        const uint64_t combination = Plan_->Combination(run);
        uint64_t number = 0;
        if (Combination_Column_ && (!Number(Cells_[2], number) || number != combination + 1))
            return Refused("run " + std::to_string(run) + " has combination " + Cells_[2] +
                           " where its experiment has " + std::to_string(combination + 1));
        const std::vector<int32_t> values = Plan_->Values(combination);
        for (size_t k = 0; k < Keys_; ++k) {
            int32_t v = 0;
            if (!Number(Cells_[First_Key_ + k], v) || v != values[k])
                return Refused("run " + std::to_string(run) + " has " + Cells_[First_Key_ + k] +
                               " where its experiment has " + std::to_string(values[k]));
        }
        const size_t tick = First_Key_ + Keys_;
        TTick_Figures f;
        // The columns are read in the order of Metrics, each into the field its entry points to,
        // and the first bad cell stops further parsing.
        bool read = Number(Cells_[tick], f.Tick);
        for (size_t m = 0; m < Metric_Count; ++m)
            read = read && Number(Cells_[tick + 1 + m], f.*Metrics[m].Field);
        if (!read) return Refused("a tick or metric is not a whole number");
        if (!record.Rows.empty() && f.Tick <= record.Rows.back().Tick)
            return Refused("tick " + Cells_[tick] + " does not follow tick " +
                           std::to_string(record.Rows.back().Tick));
        record.Run = run;
        record.Rows.push_back(f);
        Row_Lines_.push_back(Line_Number_);
        Pending_ = false;
    }
    // No row was gathered, so the table is at its end, which is accepted only after the plan's
    // last run. The caller sees more still false.
    if (record.Run == 0) {
        if (Last_Run_ != Plan_->Runs())
            return Refused("the table ends after run " + std::to_string(Last_Run_) + " of " +
                           std::to_string(Plan_->Runs()));
        return {};
    }
    if (TResult measured = Check_Ticks(record); !measured) return measured;
    // What the journal held beside the rows: where the run ended and why.
    Last_Run_ = record.Run;
    record.Ticks_Run = record.Rows.back().Tick;
    // A run that meets --until on its very last allowed tick also counts as ended by it.
    record.By_Until = Until_Met(e.Until, record.Rows.back());
    more = true;
    return {};
}
