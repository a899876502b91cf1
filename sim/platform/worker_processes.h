#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "world/result.h"

// A pool of worker processes that each run one run at a time. The simulation keeps
// its state in process-wide globals, so concurrent runs need processes of their own;
// the workers are copies of this process made before anything ran, and stay alive
// for the whole experiment so a run costs one message each way.
class TWorker_Processes {
  public:
    // What a worker does with run r: success with the run's record in record, or why it failed.
    using TJob = std::function<TResult(uint64_t run, std::string& record)>;
    // What the pool does with a finished run, given whether it succeeded and the job's result;
    // a failure ends the runs.
    using TDone = std::function<TResult(uint64_t run, bool ok, const std::string& result)>;

    TWorker_Processes() = default;
    TWorker_Processes(const TWorker_Processes&) = delete;
    TWorker_Processes& operator=(const TWorker_Processes&) = delete;
    ~TWorker_Processes();

    // Runs every run that next() hands out on `count` workers; progress(done, running) is
    // called about five times a second. Ends in the first failure of done or of the pool itself,
    // or Stopped (with no message) once a stop is asked for.
    TResult Run(unsigned count, const TJob& job, const std::function<bool(uint64_t&)>& next,
                const TDone& done, const std::function<void(uint64_t, unsigned)>& progress);

  private:
    struct TWorker {
        pid_t Pid = -1;
        int To = -1, From = -1;
        std::vector<uint64_t> Pending;
        std::string Buffer;
    };
    bool Spawn(TWorker& w, const TJob& job);
    void End(TWorker& w, bool kill_it);
    std::vector<TWorker> Workers_;
};
