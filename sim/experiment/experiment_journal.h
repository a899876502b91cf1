#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/experiment/experiment_record.h"
#include "sim/platform/journal_file.h"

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
    bool Create(const std::string& path, const std::vector<std::string>& header,
                std::string& error);
    // Whether path is a regular file holding no more than the start of a journal with this
    // header: no run was ever recorded there, and Create takes it over.
    static bool Holds_Only_Header_Start(const std::string& path,
                                        const std::vector<std::string>& header);
    // Holds an existing journal for writing, before Open reads it to be resumed: fails
    // while another process holds it, so that two processes never append the same runs.
    bool Take(const std::string& path, std::string& error);
    // Opens an existing journal and reads its header.
    bool Open(const std::string& path, std::string& error);
    // Reads each whole record's run and offset (each returns false with error set to
    // refuse the journal); a last record cut short by a crash is skipped.
    bool Scan(const std::function<bool(uint64_t run, uint64_t offset, std::string& error)>& each,
              std::string& error);
    // After Scan: whether it skipped a last record cut short or damaged.
    bool Last_Dropped() const { return Last_Dropped_; }
    // After Scan: cuts off a torn last record and takes more records.
    bool Start_Appending(std::string& error);
    // The header lines after the first: experiment, shard, outputs, runs and settings.
    const std::vector<std::string>& Header() const { return Header_; }
    // The settings line of a journal from before settings were recorded.
    static constexpr const char* Unknown_Settings = "settings ?";
    // Appends one record line.
    bool Append(const std::string& line, std::string& error);
    // Syncs what was appended and closes the file for writing, which lets it go.
    bool Close(std::string& error);
    // Reads the record at offset.
    bool Read(uint64_t offset, TRun_Record& record, std::string& error);
    // Whether path starts like a journal.
    static bool Looks_Like_Journal(const std::string& path);

    // Options as one header line: tokens separated by spaces, with %, space and line ends escaped.
    static std::string Join(const std::vector<std::string>& tokens);
    // The tokens of a Join line.
    static std::vector<std::string> Split(const std::string& line);

  private:
    std::string Path_;
    std::vector<std::string> Header_;
    TJournal_File File_;
    uint64_t Whole_End_ = 0;
    bool Last_Dropped_ = false;
    std::ifstream In_;
};
