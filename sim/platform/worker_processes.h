#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A pool of worker processes that each run one run at a time. The simulation keeps
// its state in process-wide globals, so concurrent runs need processes of their own;
// the workers are copies of this process made before anything ran, and stay alive
// for the whole experiment so a run costs one message each way.
class TWorker_Processes {
  public:
    // What a worker does with run r: its exit status and its result text.
    using TJob = std::function<int(uint64_t run, std::string& result)>;
    // What the pool does with a finished run; false stops the experiment.
    using TDone = std::function<bool(uint64_t run, int status, const std::string& result)>;
    // How the experiment ended.
    enum class TEnd { Finished, Stopped, Refused };

    TWorker_Processes() = default;
    TWorker_Processes(const TWorker_Processes&) = delete;
    TWorker_Processes& operator=(const TWorker_Processes&) = delete;
    ~TWorker_Processes();

    // Runs every run that next() hands out on `count` workers; progress(done, running)
    // is called about five times a second.
    TEnd Run(unsigned count, const TJob& job, const std::function<bool(uint64_t&)>& next,
             const TDone& done, const std::function<void(uint64_t, unsigned)>& progress);

    // Whether standard error is a terminal.
    static bool Stderr_Is_Terminal();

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
