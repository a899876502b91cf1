// POSIX file calls: mkstemp, fchmod, fchown, fsync, link and rename. On Windows the temporary
// file and the rename would be QSaveFile (or CreateFileW and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), the sync FlushFileBuffers, the kept old
// content CreateHardLinkW or CopyFileW; owners are ACLs there, kept by the rename, so nothing is
// handed back.
#include "sim/platform/output_file.h"

#include "host_qt/whole_file.h"
#include "sim/platform/stop_signals.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
TResult Failed(std::string message) {
    return TResult::Fail(TFailure_Kind::Failed, std::move(message));
}

// The umask can only be read by setting it, so it is set to 0 and put straight back. Because it
// belongs to the whole process, this happens once and the result is kept. With a umask of 022,
// 0666 becomes 0644.
mode_t New_File_Mode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// fsync on a pipe or a terminal says it cannot; that is no failure of the data.
bool Sync(int fd) {
    if (fsync(fd) == 0) return true;
    return errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// A name beside path that nothing has yet: path.old-XXXXXX.
std::string Unused_Name_Beside(const std::string& path) {
    return path + ".old-" + Random_Suffix(6);
}

// Copies the file at from to a new file at to, where the filesystem has no hard links.
bool Copy_File(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL makes a name already taken fail with EEXIST instead of overwriting that file;
    // Keep_Old_Content then tries another name.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    char buffer[65536];
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            // After EINTR the loop condition reads again; any other error clears ok, which ends
            // the loop before another read.
            ok = errno == EINTR;
            continue;
        }
        // A write may take only part of the buffer: if 4096 of 65536 bytes went out, the next one
        // starts at buffer + 4096 with 61440 left.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            ok = w > 0 || (w < 0 && errno == EINTR);
            if (w > 0) done += w;
        }
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    // Removes a half-made copy, but only when this call created it: with out below 0, whatever
    // stands at to belongs to someone else.
    if (!ok && out >= 0) unlink(to.c_str());
    return ok;
}
} // namespace

void Sync_Folder(const std::string& file) {
    const size_t slash = file.rfind('/');
    // "a.csv" gives ".", "/a.csv" gives "/", and "out/a.csv" gives "out".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd); // best effort: the name itself is already there
    close(fd);
}

TOutput_File::~TOutput_File() {
    Discard();
}

TResult TOutput_File::Open(const std::string& path) {
    Discard();
    Error_Number = 0;
    Finished = false;
    if (const TResult found = Find_Output_Target(path, Target); !found)
        return found.As(TFailure_Kind::Failed);
    if (Target.Resolved == "-") {
        // Standard output is borrowed: Finish and Discard both take care not to close it.
        Stream_ = stdout;
        return {};
    }
    if (Target.Direct) {
        // A FIFO opens only once it has a reader: waited for here, so that a stop ends the wait
        // (most of a second after it, so that an output opened after a stop still finds its
        // reader).
        struct stat st;
        const bool fifo = stat(Target.Resolved.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        int fd = -1;
        for (int waits_after_stop = 0;;) {
            fd = open(Target.Resolved.c_str(),
                      O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
            // Opening a FIFO for writing without blocking fails with ENXIO while it has no reader.
            // Only that is worth another try; other errors fall through to the message below.
            if (fd >= 0 || !fifo || errno != ENXIO) break;
            // Fifteen waits of 50 ms still follow a stop, about 750 ms; the sixteenth failed try
            // gives up.
            if (Stop_Requested() && ++waits_after_stop > 15)
                return TResult::Fail(TFailure_Kind::Stopped,
                                     "stopped while waiting for a reader of " + path);
            usleep(50 * 1000);
        }
        // Blocking is restored for the writes: otherwise a full pipe would fail them with EAGAIN
        // instead of waiting for the reader.
        if (fd >= 0 && fifo) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (fd < 0 || !(Stream_ = fdopen(fd, "wb"))) {
            // The message is built before close, which may change errno. Once fdopen succeeds the
            // stream owns fd; until then it must be closed here.
            TResult failed = Failed("cannot write " + path + ": " + std::strerror(errno));
            if (fd >= 0) close(fd);
            return failed;
        }
        return {};
    }
    // The temporary file lies beside its target because rename cannot cross filesystems. mkstemp
    // fills in the six X's in name itself and creates the file with mode 0600, hence the fchmod
    // below.
    std::string name = Target.Resolved + ".tmp-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return Failed("cannot write " + path + ": " + std::strerror(errno));
    Temp_Path = name;
    mode_t mode = New_File_Mode();
    struct stat st;
    if (Target.Exists && stat(Target.Resolved.c_str(), &st) == 0) {
        // Only the permission bits carry over, not set-user-ID and the like. If the file cannot be
        // handed back, group and others lose write access: 0664 becomes 0644.
        mode = st.st_mode & 0777;
        // Root replacing another user's file hands it back to that user.
        if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) mode &= 0755;
    }
    if (fchmod(fd, mode) != 0 || !(Stream_ = fdopen(fd, "wb"))) {
        TResult failed = Failed("cannot write " + path + ": " + std::strerror(errno));
        close(fd);
        unlink(Temp_Path.c_str());
        Temp_Path.clear();
        return failed;
    }
    return {};
}

// Discard leaves Temp_Path empty, so the keeping and renaming steps of Commit_All pass over an
// output in memory.
void TOutput_File::Open_Into(std::string& text) {
    Discard();
    Error_Number = 0;
    Finished = false;
    Target = TOutput_Target{};
    Target.Path = "-";
    text.clear();
    Text_ = &text;
}

// Must be called before anything else can change errno. The first failure is kept, since later
// ones often just follow from it, and EIO stands in for an errno of 0 so that Error_Number still
// marks the failure.
void TOutput_File::Note_Failure() {
    if (Error_Number == 0) Error_Number = errno != 0 ? errno : EIO;
}

bool TOutput_File::Write(std::string_view data) {
    if (Text_ && !Finished) {
        Text_->append(data);
        return true;
    }
    if (!Stream_) return false;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), Stream_) != data.size())
        Note_Failure();
    return Good();
}

bool TOutput_File::Print(const char* format, ...) {
    if (!Stream_ && !(Text_ && !Finished)) return false;
    va_list args;
    va_start(args, format);
    int n = 0;
    if (Stream_) {
        n = std::vfprintf(Stream_, format, args);
    } else {
        // The measuring pass uses up args, so the second pass needs a copy taken beforehand.
        va_list again;
        va_copy(again, args);
        n = std::vsnprintf(nullptr, 0, format, args);
        if (n > 0) {
            const size_t at = Text_->size();
            // vsnprintf also writes a terminating null, so the text grows by one byte more and is
            // then cut. Adding 5 characters to 10 means 16 bytes, then 15.
            Text_->resize(at + size_t(n) + 1);
            std::vsnprintf(Text_->data() + at, size_t(n) + 1, format, again);
            Text_->resize(at + size_t(n));
        }
        va_end(again);
    }
    va_end(args);
    if (n < 0) Note_Failure();
    return Good();
}

// A file output is good only while its stream is open, so after Finish this returns false even
// when everything succeeded.
bool TOutput_File::Good() const {
    if (Text_) return Error_Number == 0;
    return Stream_ && Error_Number == 0 && !std::ferror(Stream_);
}

std::string TOutput_File::Reason() const {
    return std::strerror(Error_Number != 0 ? Error_Number : EIO);
}

std::string TOutput_File::Shown_Name() const {
    return Target.Resolved == "-" ? "standard output" : Path();
}

TResult TOutput_File::Failure() const {
    return Failed("cannot write " + Shown_Name() + ": " + Reason());
}

TResult TOutput_File::Finish() {
    // Commit_All finishes every output again, so one already finished must pass unchanged.
    if (Finished) return {};
    if (Text_) {
        Finished = true;
        return {};
    }
    if (!Stream_) return Failed("cannot write " + Path() + ": not open");
    // Cleared so that Note_Failure cannot pick up an error number left by an earlier call.
    errno = 0;
    if (std::fflush(Stream_) != 0) Note_Failure();
    // The data is synced before the rename, so that a power loss cannot leave the new name on a
    // file whose content never reached the disk.
    if (Good() && !Sync(fileno(Stream_))) Note_Failure();
    if (std::ferror(Stream_) && Error_Number == 0) Error_Number = EIO;
    if (Stream_ != stdout) {
        errno = 0;
        if (std::fclose(Stream_) != 0) Note_Failure();
    }
    // The stream is gone even if fclose failed; clearing the pointer keeps Discard from closing it
    // twice.
    Stream_ = nullptr;
    if (Error_Number != 0) {
        TResult failed = Failure();
        Discard();
        return failed;
    }
    Finished = true;
    return {};
}

TResult TOutput_File::Commit() {
    return Commit_All({this});
}

TResult TOutput_File::Keep_Old_Content() {
    struct stat st;
    if (Temp_Path.empty() || lstat(Target.Resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {}; // nothing there to lose: an undo removes the new file
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Unused_Name_Beside(Target.Resolved);
        // A link leaves the old file at its path too, so the path is never without a file before
        // the rename replaces it.
        if (link(Target.Resolved.c_str(), name.c_str()) == 0 || Copy_File(Target.Resolved, name)) {
            Old_Path = name;
            return {};
        }
        // Only a name already taken is worth another try, with a new random suffix.
        if (errno != EEXIST) break;
    }
    return Failed("cannot write " + Path() +
                  ": cannot keep its old content aside: " + std::strerror(errno));
}

TResult TOutput_File::Rename_Into_Place() {
    if (Temp_Path.empty()) return {};
    if (std::rename(Temp_Path.c_str(), Target.Resolved.c_str()) != 0)
        return Failed("cannot write " + Path() + ": " + std::strerror(errno));
    // The temporary name no longer exists, so Discard has nothing to remove; Renamed tells
    // Undo_Rename that the path now holds the new file.
    Temp_Path.clear();
    Renamed = true;
    return {};
}

void TOutput_File::Undo_Rename() {
    if (!Renamed) return;
    // No old content was kept, so the path held no regular file before and the new one is removed.
    if (Old_Path.empty())
        unlink(Target.Resolved.c_str());
    else if (std::rename(Old_Path.c_str(), Target.Resolved.c_str()) == 0)
        Old_Path.clear();
    Renamed = false;
}

void TOutput_File::Drop_Old_Content() {
    if (!Old_Path.empty()) unlink(Old_Path.c_str());
    Old_Path.clear();
    Renamed = false;
}

// Each stage runs over all outputs before the next begins, so a failed flush or sync is found
// while every path still has its old file. If the third of three renames fails, the second and
// then the first are undone. Bytes already sent to standard output or written in place cannot be
// taken back. The pointers must not be null.
TResult TOutput_File::Commit_All(const std::vector<TOutput_File*>& outputs) {
    auto give_up = [&](TResult failed) {
        for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)
            (*it)->Undo_Rename();
        for (TOutput_File* out : outputs) {
            out->Drop_Old_Content();
            out->Discard();
        }
        return failed;
    };
    for (TOutput_File* out : outputs)
        if (TResult finished = out->Finish(); !finished) return give_up(finished);
    for (TOutput_File* out : outputs)
        if (TResult kept = out->Keep_Old_Content(); !kept) return give_up(kept);
    for (TOutput_File* out : outputs)
        if (TResult renamed = out->Rename_Into_Place(); !renamed) return give_up(renamed);
    for (TOutput_File* out : outputs) {
        // Comes before Drop_Old_Content, which clears Renamed.
        if (out->Renamed) Sync_Folder(out->Target.Resolved);
        out->Drop_Old_Content();
        // The output now counts as closed: it can be opened again, and another Commit without that
        // fails as not open.
        out->Finished = false;
        out->Text_ = nullptr; // the text is the caller's now
    }
    return {};
}

// Can be called in any state, also twice or after a commit, when nothing is left to remove.
// Error_Number stays, so Failure can still give the reason afterwards.
void TOutput_File::Discard() {
    if (Text_) Text_->clear();
    Text_ = nullptr;
    if (Stream_ && Stream_ != stdout) std::fclose(Stream_);
    Stream_ = nullptr;
    if (!Temp_Path.empty()) unlink(Temp_Path.c_str());
    Temp_Path.clear();
    Finished = false;
}
