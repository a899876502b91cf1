#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "world/result.h"

// A journal's file: held by one process at a time, with a lock taken when it is opened and let go
// when it is closed; only ever appended to, each append written whole at once; synced to disk by
// a thread of its own behind the appends, so that waiting for the disk never holds up the writer.
class TJournal_File {
  public:
    TJournal_File() = default;
    TJournal_File(const TJournal_File&) = delete;
    TJournal_File& operator=(const TJournal_File&) = delete;
    // Syncs and closes, as Close does.
    ~TJournal_File();

    // A path in the system's temporary folder for a journal of this process alone, for an
    // experiment none of whose outputs is a file to keep it beside.
    static std::string Private_Path();
    // Creates the file at path and holds it; succeeds with exists set, holding nothing, when a
    // file that no other process holds is there already.
    TResult Create(const std::string& path, bool& exists);
    // Holds the existing regular file at path for appending; fails while another process holds it.
    TResult Take(const std::string& path);
    // Cuts the file after its first size bytes.
    TResult Truncate(uint64_t size);
    // Appends text and waits until it and the file's name are on disk.
    TResult Write_Synced(const std::string& text);
    // Starts the thread that syncs behind Append.
    void Start_Syncer();
    // Appends text whole; fails when the write or an earlier sync failed.
    TResult Append(const std::string& text);
    // Syncs what was appended and closes the file, which lets it go.
    TResult Close();

    // Whether path opens as something other than a regular file (a FIFO's other end not awaited).
    static bool Other_Than_Regular(const std::string& path);
    // The first bytes of the regular file at path, at most `most` of them; false when there is
    // none or it cannot be read.
    static bool Read_Start(const std::string& path, size_t most, std::string& bytes);

  private:
    void Sync_Loop();

    std::string Path_;
    int Fd_ = -1;
    std::thread Syncer_;
    std::mutex Mutex_;
    std::condition_variable Wake_;
    uint64_t Written_ = 0, Synced_ = 0;
    bool Closing_ = false, Syncing_ = false;
    int Sync_Errno_ = 0;
};
