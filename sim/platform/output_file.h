#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sim/platform/output_target.h"
#include "world/result.h"

// One output of a run. A regular file is written to a temporary file in the
// same folder and renamed over its path only by Commit, so a failed run leaves
// the previous file as it was. "-" is standard output; an existing device or
// FIFO cannot be renamed over and is written in place. Every write, flush and
// close is checked.
class TOutput_File {
  public:
    TOutput_File() = default;
    TOutput_File(const TOutput_File&) = delete;
    TOutput_File& operator=(const TOutput_File&) = delete;
    // Discards the output unless it was committed.
    ~TOutput_File();

    // Opens path for writing. A FIFO is waited for until it has a reader, or until a stop is
    // asked for (Stop_Requested), which ends as Stopped.
    TResult Open(const std::string& path);

    // Writes into text instead of a file (text is emptied first): an output kept in memory for a
    // caller of the same process. It holds the bytes only once committed; a discarded one leaves
    // text empty, as a discarded file leaves nothing.
    void Open_Into(std::string& text);

    // True between a successful Open and Commit or Discard.
    bool Is_Open() const { return Stream_ != nullptr || (Text_ && !Finished); }

    // The path as given to Open.
    const std::string& Path() const { return Target.Path; }

    // The temporary file being written, or empty when the path is written in place.
    const std::string& Temp_File() const { return Temp_Path; }

    // Writes bytes; false once any write to this output has failed.
    bool Write(std::string_view data);

    // Writes printf-style; false once any write to this output has failed.
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // True while no write has failed.
    bool Good() const;

    // The line for this output once a write failed: its name and the system's reason.
    TResult Failure() const;

    // Flushes, syncs and closes, checking each step; the file is not yet in
    // place. On failure the output is discarded.
    TResult Finish();

    // Finishes if needed, then renames the file into place.
    TResult Commit();

    // Puts several outputs in place together: each is finished first, and the old content of
    // each file replaced is kept aside (a hard link, or a copy where there are none) until all
    // are renamed. When one rename fails, those already done get their old content, or their
    // absence, back. On failure every output is discarded and the line names the one that failed.
    static TResult Commit_All(const std::vector<TOutput_File*>& outputs);

    // Closes and removes the temporary file; the path keeps what it had.
    void Discard();

  private:
    void Note_Failure();
    std::string Reason() const;
    std::string Shown_Name() const;
    TResult Keep_Old_Content();
    TResult Rename_Into_Place();
    void Undo_Rename();
    void Drop_Old_Content();

    TOutput_Target Target;
    std::string Temp_Path;
    std::string Old_Path; // the replaced file's content while several outputs are committed
    bool Renamed = false;
    std::FILE* Stream_ = nullptr;
    std::string* Text_ = nullptr; // with Open_Into, until committed
    int Error_Number = 0;
    bool Finished = false;
};

// Syncs the folder that holds file, so that a name just made or renamed there survives a power
// loss; best effort.
void Sync_Folder(const std::string& file);
