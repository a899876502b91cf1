// The journal's POSIX file calls: open, flock, write, fdatasync, ftruncate and stat. On Windows
// they would be CreateFileW with FILE_APPEND_DATA and CREATE_NEW or OPEN_EXISTING, LockFileEx,
// WriteFile, FlushFileBuffers, SetFilePointerEx with SetEndOfFile, and GetFileInformationByHandle.
#include "sim/platform/journal_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "sim/platform/fd_io.h"
#include "sim/platform/output_file.h"

namespace {
TResult Failed(std::string message) {
    return TResult::Fail(TFailure_Kind::Failed, std::move(message));
}

std::string Reason(int err) {
    return std::strerror(err);
}

std::string In_Use(const std::string& path) {
    return "journal " + path +
           " is being written by another process: one experiment or shard cannot run twice at "
           "once";
}

// Holds the journal for this process until fd is closed. flock, unlike fcntl locks,
// belongs to the open file, so reading the journal through another descriptor keeps
// it; on NFS, Linux turns it into a lock the server keeps for every client.
TResult Lock(int fd, const std::string& path) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    return Failed(errno == EWOULDBLOCK ? In_Use(path)
                                       : "cannot lock journal " + path + ": " + Reason(errno));
}

// Whether another process holds the journal at path. Without waiting: a FIFO would wait for a
// writer.
bool Held_Elsewhere(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
} // namespace

TJournal_File::~TJournal_File() {
    (void)Close();
}

TResult TJournal_File::Create(const std::string& path, bool& exists) {
    Path_ = path;
    exists = false;
    Fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (Fd_ >= 0) return Lock(Fd_, path);
    const int err = errno;
    // A file being written is no file left over, whatever it holds.
    if (err == EEXIST && Held_Elsewhere(path)) return Failed(In_Use(path));
    exists = err == EEXIST;
    if (exists) return {};
    return Failed("cannot write journal " + path + ": " + Reason(err));
}

TResult TJournal_File::Take(const std::string& path) {
    Path_ = path;
    // Without waiting: a FIFO would wait for a reader. Regular files only.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Failed("journal " + path + " is not a regular file");
    Fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) return Failed("cannot write journal " + path + ": " + Reason(errno));
    if (fstat(Fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return Failed("journal " + path + " is not a regular file");
    return Lock(Fd_, path);
}

TResult TJournal_File::Truncate(uint64_t size) {
    if (ftruncate(Fd_, off_t(size)) == 0) return {};
    return Failed("cannot write journal " + Path_ + ": " + Reason(errno));
}

TResult TJournal_File::Write_Synced(const std::string& text) {
    if (!Write_All(Fd_, text.data(), text.size()) || fdatasync(Fd_) != 0)
        return Failed("cannot write journal " + Path_ + ": " + Reason(errno));
    Sync_Folder(Path_);
    return {};
}

TResult TJournal_File::Append(const std::string& text) {
    if (!Write_All(Fd_, text.data(), text.size()))
        return Failed("cannot write journal " + Path_ + ": " + Reason(errno));
    {
        std::lock_guard lock(Mutex_);
        ++Written_;
        if (Sync_Errno_) return Failed("cannot sync journal " + Path_ + ": " + Reason(Sync_Errno_));
    }
    Wake_.notify_one();
    return {};
}

void TJournal_File::Start_Syncer() {
    // The workers are forked next. A child forked while a thread is still starting can
    // inherit the sanitizer's allocator locked and hang in its first allocation, so the
    // thread is waited for until it waits itself.
    Syncer_ = std::thread(&TJournal_File::Sync_Loop, this);
    std::unique_lock lock(Mutex_);
    Wake_.wait(lock, [&] { return Syncing_; });
}

void TJournal_File::Sync_Loop() {
    std::unique_lock lock(Mutex_);
    Syncing_ = true;
    Wake_.notify_all();
    for (;;) {
        Wake_.wait(lock, [&] { return Written_ > Synced_ || Closing_; });
        if (Written_ == Synced_) return;
        const uint64_t target = Written_;
        lock.unlock();
        const int result = fdatasync(Fd_);
        const int err = errno;
        lock.lock();
        if (result != 0 && !Sync_Errno_) Sync_Errno_ = err;
        Synced_ = target;
    }
}

TResult TJournal_File::Close() {
    if (Syncer_.joinable()) {
        {
            std::lock_guard lock(Mutex_);
            Closing_ = true;
        }
        Wake_.notify_one();
        Syncer_.join();
    }
    bool ok = Sync_Errno_ == 0;
    if (Fd_ >= 0) {
        if (fdatasync(Fd_) != 0) ok = false;
        if (close(Fd_) != 0) ok = false;
        Fd_ = -1;
        if (!ok)
            return Failed("cannot sync journal " + Path_ + ": " +
                          Reason(Sync_Errno_ ? Sync_Errno_ : errno));
    }
    return {};
}

bool TJournal_File::Other_Than_Regular(const std::string& path) {
    // Without waiting: a FIFO would wait for a writer, and a device would never end.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool other = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    close(fd);
    return other;
}

bool TJournal_File::Read_Start(const std::string& path, size_t most, std::string& bytes) {
    // Regular files only: opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.assign(regular ? std::min(size_t(st.st_size), most) : 0, '\0');
    const bool read = regular && Read_All(fd, bytes.data(), bytes.size());
    close(fd);
    return read;
}

std::string TJournal_File::Private_Path() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    return (folder / ("velbor-sim-" + std::to_string(getpid()) + ".journal")).string();
}
