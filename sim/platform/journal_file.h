#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A journal's file: held by one process at a time, with a lock taken when it is opened and let go
// when it is closed; only ever appended to, each append written whole at once; synced to disk by
// a thread of its own behind the appends, so that waiting for the disk never holds up the writer.
class TJournal_File {
  public:
    // What Create found at the path.
    enum class TCreated { Created, Exists, Failed };

    TJournal_File() = default;
    TJournal_File(const TJournal_File&) = delete;
    TJournal_File& operator=(const TJournal_File&) = delete;
    // Syncs and closes, as Close does.
    ~TJournal_File();

    // Creates the file at path and holds it; Exists, with no error, when a file that no other
    // process holds is there already.
    TCreated Create(const std::string& path, std::string& error);
    // Holds the existing regular file at path for appending; fails while another process holds it.
    bool Take(const std::string& path, std::string& error);
    // Cuts the file after its first size bytes.
    bool Truncate(uint64_t size, std::string& error);
    // Appends text and waits until it and the file's name are on disk.
    bool Write_Synced(const std::string& text, std::string& error);
    // Starts the thread that syncs behind Append.
    void Start_Syncer();
    // Appends text whole; fails when the write or an earlier sync failed.
    bool Append(const std::string& text, std::string& error);
    // Syncs what was appended and closes the file, which lets it go.
    bool Close(std::string& error);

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
