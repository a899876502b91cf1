#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/experiment/experiment_record.h"
#include "sim/platform/journal_file.h"
#include "world/result.h"

// The append-only record of an experiment's finished runs: a header naming the
// experiment, then one checksummed line per run in the order the runs finished.
// Each line is written whole at once (a killed process loses no finished run) and
// a background thread syncs the file behind the writes, so a power loss costs at
// most the last runs and waiting for the disk never holds up the runs.
class TExperiment_Journal {
  public:
    TExperiment_Journal() = default;
    TExperiment_Journal(const TExperiment_Journal&) = delete;
    TExperiment_Journal& operator=(const TExperiment_Journal&) = delete;

    // Starts a new journal with these header lines; fails when the file exists, unless it holds
    // no more than the start of that header (a crash before the header was whole).
    TResult Create(const std::string& path, const std::vector<std::string>& header);
    // Whether path is a regular file holding no more than the start of a journal with this
    // header: no run was ever recorded there, and Create takes it over.
    static bool Holds_Only_Header_Start(const std::string& path,
                                        const std::vector<std::string>& header);
    // Holds an existing journal for writing, before Open reads it to be resumed: fails
    // while another process holds it, so that two processes never append the same runs.
    TResult Take(const std::string& path);
    // Opens an existing journal and reads its header.
    TResult Open(const std::string& path);
    // Reads each whole record's run and offset (a failure of each refuses the journal); a last
    // record cut short by a crash is skipped.
    TResult Scan(const std::function<TResult(uint64_t run, uint64_t offset)>& each);
    // After Scan: whether it skipped a last record cut short or damaged.
    bool Last_Dropped() const { return Last_Dropped_; }
    // After Scan: cuts off a torn last record and takes more records.
    TResult Start_Appending();
    // The header lines after the first: experiment, shard, outputs, runs and settings.
    const std::vector<std::string>& Header() const { return Header_; }
    // Appends one record line.
    TResult Append(const std::string& line);
    // Syncs what was appended and closes the file for writing, which lets it go.
    TResult Close();
    // Reads the record at offset.
    TResult Read(uint64_t offset, TRun_Record& record);
    // Whether path starts like a journal.
    static bool Looks_Like_Journal(const std::string& path);

  private:
    std::string Path_;
    std::vector<std::string> Header_;
    TJournal_File File_;
    uint64_t Whole_End_ = 0;
    bool Last_Dropped_ = false;
    std::ifstream In_;
};
