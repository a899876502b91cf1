// POSIX path calls: lstat/readlink, realpath, access and fstat. On Windows the same would be
// std::filesystem (read_symlink, canonical) and GetFileInformationByHandle, whose volume serial
// number and file index stand for device and inode.
#include "sim/platform/output_target.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// A path that cannot be an output is refused before any run.
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

std::string Key(const struct stat& st) {
    if (S_ISCHR(st.st_mode)) return ""; // /dev/null or a terminal: writes do not clobber
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string Folder_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Name_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links one hop at a time, so that a dangling link leads to
// the file it would create.
TResult Follow_Links(const std::string& path, std::string& out) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = p;
            return {};
        }
        char buffer[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            return Refused("cannot follow link " + path + ": " + std::strerror(errno));
        }
        const std::string target(buffer, static_cast<size_t>(n));
        p = target[0] == '/' ? target : Folder_Of(p) + "/" + target;
    }
    return Refused("cannot follow link " + path + ": " + std::strerror(ELOOP));
}
} // namespace

std::string File_Identity(const std::string& path) {
    if (path == "-") return "-";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    const std::string key = Key(st);
    return key.empty() ? "" : key;
}

bool Is_Standard_Output(const std::string& path) {
    if (path == "-") return true;
    const std::string identity = File_Identity(path);
    return !identity.empty() && identity == Standard_Output_Identity();
}

std::string Standard_Output_Identity() {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) return "";
    return Key(st);
}

TResult Find_Output_Target(const std::string& path, TOutput_Target& target) {
    target = TOutput_Target{};
    target.Path = path;
    if (path == "-") {
        target.Resolved = path;
        target.Identity = Standard_Output_Identity();
        if (target.Identity.empty()) target.Identity = "-";
        target.Exists = target.Direct = true;
        return {};
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        target.Exists = true;
        target.Identity = Key(st);
        if (!target.Identity.empty() && target.Identity == Standard_Output_Identity()) {
            // /dev/stdout or the file standard output goes to: written as "-" is, so
            // that an append or a pipe keeps working.
            target.Resolved = "-";
            target.Direct = true;
            return {};
        }
        if (S_ISDIR(st.st_mode)) {
            return Refused("cannot write " + path + ": it is a folder");
        }
        if (!S_ISREG(st.st_mode)) {
            // A device, FIFO or pipe (/dev/stdout) cannot be replaced by a rename; it is
            // written in place, through the path as given so that /proc links work.
            target.Direct = true;
            target.Resolved = path;
            if (access(path.c_str(), W_OK) != 0) {
                return Refused("cannot write " + path + ": " + std::strerror(errno));
            }
            return {};
        }
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            return Refused("cannot write " + path + ": " + std::strerror(errno));
        }
        target.Resolved = resolved;
        // Its content is kept aside until every output is in place; what cannot be read could
        // not be put back, and is not written over.
        if (access(resolved, R_OK) != 0) {
            return Refused("cannot write " + path + ": it exists and cannot be read");
        }
    } else if (errno == ENOENT) {
        // A new file, perhaps behind a dangling link, which then leads to it.
        if (TResult followed = Follow_Links(path, target.Resolved); !followed) return followed;
    } else {
        return Refused("cannot write " + path + ": " + std::strerror(errno));
    }
    const std::string name = Name_Of(target.Resolved);
    if (name.empty() || name == "." || name == "..") {
        return Refused("cannot write " + path + ": it names a folder");
    }
    // A regular file is written beside its final place and renamed over it.
    const std::string folder = Folder_Of(target.Resolved);
    char canonical[PATH_MAX];
    if (!realpath(folder.c_str(), canonical)) {
        return Refused("cannot write " + path + ": folder " + folder + ": " + std::strerror(errno));
    }
    struct stat folder_st;
    if (stat(canonical, &folder_st) != 0 || !S_ISDIR(folder_st.st_mode)) {
        return Refused("cannot write " + path + ": " + folder + " is not a folder");
    }
    if (access(canonical, W_OK | X_OK) != 0) {
        return Refused("cannot write " + path + ": folder " + folder + ": " + std::strerror(errno));
    }
    if (!target.Exists) target.Identity = std::string(canonical) + "/" + Name_Of(target.Resolved);
    return {};
}
