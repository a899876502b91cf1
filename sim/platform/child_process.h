#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "world/result.h"

// A helper program fed through a pipe on its standard input, with the last
// line it wrote on standard error kept for the message when it fails. It runs
// in its own process group, so that an interrupt from the terminal reaches
// only this program, which then ends the helper's input in good order.
class TChild_Process {
  public:
    TChild_Process() = default;
    TChild_Process(const TChild_Process&) = delete;
    TChild_Process& operator=(const TChild_Process&) = delete;
    // Ends the helper if it still runs and waits for it.
    ~TChild_Process();

    // Starts argv[0], found on PATH; its standard output goes nowhere. Refused (Usage, with
    // the system's reason) when it cannot be started: no run has begun then.
    TResult Start(const std::vector<std::string>& argv);

    // Asked while the helper's input is full or while waiting for its exit;
    // false gives up: Lend returns false, Finish ends the helper. Unset: waits.
    std::function<bool()> Keep_Waiting;

    // Sends all of data to the helper's input; false once the helper stopped
    // reading or Keep_Waiting gave up. On Linux the pipe takes the pages themselves instead of a
    // copy, so the memory must stay unchanged and alive until Read_Count() has passed its end. The
    // helper must copy what it reads (read(), as ffmpeg does): one that splices the pipe onward
    // would still see the pages afterwards.
    bool Lend(const void* data, size_t size);

    // Sets count to the bytes the helper has read of all Lend sent, at least;
    // false when the pipe cannot tell, which ends the sending. Call it from the
    // thread that calls Lend.
    bool Read_Count(uint64_t& count);

    // Ends the helper's input and waits for it to exit. Returns its exit
    // status, or -1 when a signal ended it (or Keep_Waiting gave up and it was ended).
    int Finish();

    // Ends the helper and whatever it started (its process group) at once; Finish still reaps it.
    void Kill();

    // When the helper last took bytes of its input (steady clock, nanoseconds); 0 before any.
    int64_t Last_Progress() const { return Progress.load(); }

    // The last non-empty line the helper wrote on standard error.
    std::string Last_Error_Line();

  private:
    void Read_Errors();
    bool Wait_Writable();
    int Pid = -1;
    int Input = -1;
    int Errors = -1;
    bool Lending = false; // pages handed to the pipe (vmsplice) instead of copied
    uint64_t Sent = 0;
    std::atomic<int64_t> Progress{0};
    std::thread Error_Reader;
    std::mutex Lock;
    std::string Last_Line;
};
