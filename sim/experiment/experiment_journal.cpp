// The journal's file calls are POSIX (open, write, fdatasync, ftruncate, flock); on
// Windows they would be CreateFile with FILE_APPEND_DATA, WriteFile, FlushFileBuffers,
// SetEndOfFile and LockFileEx.
#include "sim/experiment/experiment_journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/platform/fd_io.h"

namespace {
const char* const Magic = "velbor-sim experiment journal 2";
// Before the settings were recorded: four header lines, no settings line.
const char* const Magic_1 = "velbor-sim experiment journal 1";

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
bool Lock(int fd, const std::string& path, std::string& error) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    error =
        errno == EWOULDBLOCK ? In_Use(path) : "cannot lock journal " + path + ": " + Reason(errno);
    return false;
}

// Whether another process holds the journal at path.
bool Held_Elsewhere(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

void Sync_Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string Header_Text(const std::vector<std::string>& header) {
    std::string text = std::string(Magic) + "\n";
    for (const std::string& h : header)
        text += h + "\n";
    return text;
}
} // namespace

TExperiment_Journal::~TExperiment_Journal() {
    std::string ignored;
    Close(ignored);
}

std::string TExperiment_Journal::Join(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& t : tokens) {
        if (!line.empty()) line += ' ';
        for (char ch : t) {
            if (ch == '%' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
                static const char hex[] = "0123456789ABCDEF";
                line += '%';
                line += hex[(ch >> 4) & 15];
                line += hex[ch & 15];
            } else {
                line += ch;
            }
        }
    }
    return line;
}

std::vector<std::string> TExperiment_Journal::Split(const std::string& line) {
    std::vector<std::string> tokens;
    std::string t;
    auto digit = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'A' + 10; };
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
        } else if (line[i] == '%' && i + 2 < line.size()) {
            t += static_cast<char>(digit(line[i + 1]) * 16 + digit(line[i + 2]));
            i += 2;
        } else {
            t += line[i];
        }
    }
    return tokens;
}

bool TExperiment_Journal::Holds_Only_Header_Start(const std::string& path,
                                                  const std::vector<std::string>& header) {
    const std::string text = Header_Text(header);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::string content(text.size() + 1, '\0');
    const bool small =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= uint64_t(text.size());
    const bool read = small && Read_All(fd, content.data(), size_t(st.st_size));
    close(fd);
    return read && text.compare(0, size_t(st.st_size), content, 0, size_t(st.st_size)) == 0;
}

bool TExperiment_Journal::Create(const std::string& path, const std::vector<std::string>& header,
                                 std::string& error) {
    Path_ = path;
    Header_ = header;
    Fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    int err = errno;
    // A journal that holds no run, only the start of its header, is started again,
    // unless another process holds it: then it is being written, not left over.
    bool held = false;
    if (Fd_ < 0 && err == EEXIST && Holds_Only_Header_Start(path, header)) {
        Fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        err = errno;
        if (Fd_ >= 0 && (!Lock(Fd_, path, error) || ftruncate(Fd_, 0) != 0)) {
            err = errno;
            held = err == EWOULDBLOCK;
            close(Fd_);
            Fd_ = -1;
        }
    }
    if (Fd_ < 0) {
        if (held || (err == EEXIST && Held_Elsewhere(path)))
            error = In_Use(path);
        else if (err != EEXIST)
            error = "cannot write journal " + path + ": " + Reason(err);
        else if (Looks_Like_Journal(path))
            error = "journal " + path +
                    " is left from an earlier experiment: add --resume to finish it, or remove it "
                    "to start again";
        else
            error = "cannot start the journal " + path +
                    ": a file that is no experiment journal is there; move it away";
        return false;
    }
    if (!Lock(Fd_, path, error)) return false;
    const std::string text = Header_Text(header);
    if (!Write_All(Fd_, text.data(), text.size()) || fdatasync(Fd_) != 0) {
        error = "cannot write journal " + path + ": " + Reason(errno);
        return false;
    }
    Sync_Folder(path);
    Start_Syncer();
    return true;
}

bool TExperiment_Journal::Take(const std::string& path, std::string& error) {
    // Without waiting: a FIFO would wait for a reader. Regular files only, as in Open.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "journal " + path + " is not a regular file";
        return false;
    }
    Fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) {
        error = "cannot write journal " + path + ": " + Reason(errno);
        return false;
    }
    if (fstat(Fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "journal " + path + " is not a regular file";
        return false;
    }
    return Lock(Fd_, path, error);
}

bool TExperiment_Journal::Looks_Like_Journal(const std::string& path) {
    // Regular files only: opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const std::string magic = std::string(Magic) + "\n", magic_1 = std::string(Magic_1) + "\n";
    std::string first(magic.size(), '\0');
    const bool is =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Read_All(fd, first.data(), first.size());
    close(fd);
    return is && (first == magic || first == magic_1);
}

bool TExperiment_Journal::Open(const std::string& path, std::string& error) {
    Path_ = path;
    // Regular files only: a FIFO would wait for a writer, and a device would never end.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0) close(fd);
    if (fd >= 0 && !regular) {
        error = "journal " + path + " is not a regular file";
        return false;
    }
    In_.open(path, std::ios::binary);
    std::string line;
    if (!In_ || !std::getline(In_, line)) {
        error = "cannot read journal " + path;
        return false;
    }
    if (line != Magic && line != Magic_1) {
        error = path + " is not an experiment journal";
        return false;
    }
    const bool first_version = line == Magic_1;
    Header_.clear();
    for (int i = 0; i < (first_version ? 4 : 5); ++i) {
        if (!std::getline(In_, line) || In_.eof()) {
            error = "journal " + path + " has a damaged header";
            return false;
        }
        Header_.push_back(line);
    }
    if (first_version) Header_.push_back(Unknown_Settings);
    Whole_End_ = uint64_t(In_.tellg());
    return true;
}

bool TExperiment_Journal::Scan(const std::function<bool(uint64_t, uint64_t, std::string&)>& each,
                               std::string& error) {
    In_.clear();
    In_.seekg(std::streamoff(Whole_End_));
    uint64_t offset = Whole_End_;
    std::string line;
    while (std::getline(In_, line)) {
        const bool torn = In_.eof(); // no newline: the write never finished
        const uint64_t run = torn ? 0 : TRun_Record::Run_Of(line);
        if (run == 0) {
            if (!torn && In_.peek() != EOF) {
                error = "journal " + Path_ + " is damaged at byte " + std::to_string(offset);
                return false;
            }
            Last_Dropped_ = true;
            break; // a last record cut short by a crash
        }
        if (!each(run, offset, error)) return false;
        Whole_End_ = offset = uint64_t(In_.tellg());
    }
    In_.clear();
    return true;
}

bool TExperiment_Journal::Start_Appending(std::string& error) {
    if (Fd_ < 0) Fd_ = open(Path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (Fd_ < 0 || ftruncate(Fd_, off_t(Whole_End_)) != 0) {
        error = "cannot write journal " + Path_ + ": " + Reason(errno);
        return false;
    }
    Start_Syncer();
    return true;
}

bool TExperiment_Journal::Append(const std::string& line, std::string& error) {
    if (!Write_All(Fd_, line.data(), line.size())) {
        error = "cannot write journal " + Path_ + ": " + Reason(errno);
        return false;
    }
    {
        std::lock_guard lock(Mutex_);
        ++Written_;
        if (Sync_Errno_) {
            error = "cannot sync journal " + Path_ + ": " + Reason(Sync_Errno_);
            return false;
        }
    }
    Wake_.notify_one();
    return true;
}

void TExperiment_Journal::Start_Syncer() {
    // The workers are forked next. A child forked while a thread is still starting can
    // inherit the sanitizer's allocator locked and hang in its first allocation, so the
    // thread is waited for until it waits itself.
    Syncer_ = std::thread(&TExperiment_Journal::Sync_Loop, this);
    std::unique_lock lock(Mutex_);
    Wake_.wait(lock, [&] { return Syncing_; });
}

void TExperiment_Journal::Sync_Loop() {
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

bool TExperiment_Journal::Close(std::string& error) {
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
            error =
                "cannot sync journal " + Path_ + ": " + Reason(Sync_Errno_ ? Sync_Errno_ : errno);
    }
    return ok;
}

bool TExperiment_Journal::Read(uint64_t offset, TRun_Record& record, std::string& error) {
    In_.clear();
    In_.seekg(std::streamoff(offset));
    std::string line;
    if (!std::getline(In_, line) || !record.Decode(line)) {
        error = "journal " + Path_ + " is damaged at byte " + std::to_string(offset);
        return false;
    }
    return true;
}
