#include "world/whole_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

// Only for the sync to disk, which neither C++ nor Qt offers with its errors reported.
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMax_Links = 40; // the kernel's own limit

// Follows symbolic links to the path they end at, which need not exist; nullopt for a loop or
// a path that cannot be looked at.
std::optional<fs::path> Resolve_Links(fs::path p) {
    for (int i = 0; i <= kMax_Links; ++i) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (st.type() == fs::file_type::not_found) return p;
        if (ec) return std::nullopt;
        if (st.type() != fs::file_type::symlink) return p;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::nullopt;
}

fs::path Folder_Of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Windows: _commit(_fileno(f)), which is FlushFileBuffers.
bool Sync_File(std::FILE* f) {
    return ::fsync(::fileno(f)) == 0;
}

// Makes a rename durable. Windows needs no folder sync; MoveFileEx with MOVEFILE_WRITE_THROUGH
// is its way to a durable rename.
void Sync_Folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // the content is in place already; only the rename may not be durable
    ::fsync(fd);
    ::close(fd);
}

// A new file of our own pattern beside target; "x" never opens what is already there, a
// link included. The kernel applies the umask, as for any new file.
std::FILE* Create_Temporary(const fs::path& target, fs::path& temp) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof(kChars) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target.filename().string() + ".tmp-";
        for (int i = 0; i < 6; ++i)
            name += kChars[pick(gen)];
        temp = Folder_Of(target) / name;
        if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(temp, ec))) return nullptr; // not a clash of names
    }
    return nullptr;
}

// Only regular files of our own pattern: never a folder, a link or another file.
void Remove_Stale_Temporaries(const fs::path& target) {
    const std::string file_name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(Folder_Of(target), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!Is_Temporary_Of(it->path().filename().string(), file_name)) continue;
        std::error_code entry_ec;
        if (!fs::is_regular_file(it->symlink_status(entry_ec))) continue;
        fs::remove(it->path(), entry_ec); // a file left for the next save; this one succeeded
    }
}

} // namespace

bool Is_Temporary_Of(std::string_view name, std::string_view file_name) {
    constexpr std::string_view infix = ".tmp-";
    constexpr size_t random_chars = 6;
    if (name.size() != file_name.size() + infix.size() + random_chars) return false;
    if (!name.starts_with(file_name) || name.substr(file_name.size(), infix.size()) != infix)
        return false;
    for (const char c : name.substr(name.size() - random_chars))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

TWhole_File Read_Whole_File(const std::string& path) {
    const TWhole_File unreadable{TRead_Status::Unreadable, {}};
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return {TRead_Status::Missing, {}};
    // Only regular files: a FIFO or device could block or never end.
    if (ec || st.type() != fs::file_type::regular) return unreadable;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return unreadable;
    TWhole_File file{TRead_Status::Read, {}};
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) file.Bytes.reserve(static_cast<size_t>(size));
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        file.Bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? unreadable : file;
}

bool Replace_Whole_File(const std::string& path, std::string_view bytes) {
    const std::optional<fs::path> resolved = Resolve_Links(path);
    if (!resolved) return false;
    const fs::path& target = *resolved;
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool exists = st.type() != fs::file_type::not_found;
    if (exists) {
        if (ec || st.type() != fs::file_type::regular) return false;
        // The rename needs only the folder writable; a read-only file must refuse as well.
        // Opening for update writes nothing.
        std::FILE* probe = std::fopen(target.c_str(), "r+b");
        if (!probe) return false;
        std::fclose(probe);
    }

    fs::path temp;
    std::FILE* f = Create_Temporary(target, temp);
    if (!f) return false;
    bool ok = true;
    if (exists) { // before any byte is in it: the new content is never more open than the old
        fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
        ok = !ec;
    }
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = ok && std::fflush(f) == 0 && Sync_File(f);
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp, ec);
        return false;
    }
    Sync_Folder(Folder_Of(target));
    Remove_Stale_Temporaries(target);
    return true;
}
