#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/experiment_record.h"
#include "world/result.h"

// The table of a finished experiment read back as its runs' records, in run order, so that its
// statistics and chart can be drawn again without running it. Each row is checked against the
// plan: every run once and in order, its seed, its combination and its varied values. Tables of
// format 1, without the combination's column, are read too.
class TFinished_Table {
  public:
    // Whether path starts with a table's header ("run,seed,").
    static bool Looks_Like_Table(const std::string& path);
    // Whether a part given to --merge is a finished table rather than a shard's journal.
    static bool Is_Finished_Table(const std::string& part);

    // Opens the table at path, made by plan's experiment.
    TResult Open(const std::string& path, const TExperiment_Plan& plan);
    // The next run's record; false in more once the table has no more runs.
    TResult Next(TRun_Record& record, bool& more);

  private:
    TResult Refused(const std::string& what) const;
    // Refuses a run whose rows are not the ticks its experiment measures.
    TResult Check_Ticks(const TRun_Record& record) const;
    // Reads the next line into Cells_; false at the end.
    bool Read_Row();

    const TExperiment_Plan* Plan_ = nullptr;
    std::string Path_;
    std::ifstream In_;
    uint64_t Line_Number_ = 0;
    std::vector<uint64_t> Row_Lines_; // the line of each row of the run being read
    size_t Keys_ = 0;
    bool Combination_Column_ = false;  // format 2: "run,seed,combination,..."
    size_t First_Key_ = 2, Width_ = 0; // the first varied key's cell; the cells of a row
    std::vector<std::string> Cells_;
    bool Pending_ = false; // Cells_ holds a row not yet taken
    uint64_t Last_Run_ = 0;
};
