#include "host_qt/whole_file.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kMax_Links = 40; // the kernel's own limit

// Follows symbolic links to the path they end at, which need not exist; nullopt for a loop or
// a path that cannot be looked at. QSaveFile follows links itself, but on a loop it would
// replace the link by a file, and it does not tell a dangling link's target from the link.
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

// Paths come and go as UTF-8 text; on Windows a narrow fs::path would read it in the ANSI code
// page instead. Elsewhere the bytes are the name as they stand.
fs::path Path_Of(const std::string& utf8) {
#ifdef _WIN32
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return fs::path(utf8);
#endif
}

std::string Utf8_Of(const fs::path& p) {
#ifdef _WIN32
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
#else
    return p.string();
#endif
}

fs::path Folder_Of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The path as Qt names it: from wide characters on Windows, from UTF-8 elsewhere. nullopt when
// Qt would name another file (bytes that are not UTF-8): such a file is read and written by the
// standard library instead, so that no other file is read or written.
std::optional<QString> Qt_Path(const fs::path& p) {
#ifdef _WIN32
    return QString::fromStdWString(p.native());
#else
    const QByteArray native = QByteArray::fromStdString(p.native());
    QString name = QFile::decodeName(native);
    if (QFile::encodeName(name) != native) return std::nullopt;
    return name;
#endif
}

// Permission bits as Qt sets them; the owner's bits stand for "this user" too, as on the file.
QFileDevice::Permissions Qt_Permissions(fs::perms p) {
    struct Bit {
        fs::perms From;
        QFileDevice::Permissions To;
    };
    const Bit bits[] = {
        {fs::perms::owner_read, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {fs::perms::owner_write, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {fs::perms::owner_exec, QFileDevice::ExeOwner | QFileDevice::ExeUser},
        {fs::perms::group_read, QFileDevice::ReadGroup},
        {fs::perms::group_write, QFileDevice::WriteGroup},
        {fs::perms::group_exec, QFileDevice::ExeGroup},
        {fs::perms::others_read, QFileDevice::ReadOther},
        {fs::perms::others_write, QFileDevice::WriteOther},
        {fs::perms::others_exec, QFileDevice::ExeOther},
    };
    QFileDevice::Permissions out;
    for (const Bit& b : bits)
        if ((p & b.From) != fs::perms::none) out |= b.To;
    return out;
}

// Earlier versions wrote "<file>.tmp-XXXXXX" beside the file, and a killed save left it there.
// Only regular files of that pattern go: never a folder, a link or another file. QSaveFile's
// own temporary files need no such care on Linux, where they have no name until the rename;
// elsewhere Qt names them "<file>.XXXXXX", a pattern a user's own file (option.ini.backup)
// can match, so they are left alone.
void Remove_Stale_Temporaries(const fs::path& target) {
    const std::string file_name = Utf8_Of(target.filename());
    std::error_code ec;
    for (fs::directory_iterator it(Folder_Of(target), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!Is_Temporary_Of(Utf8_Of(it->path().filename()), file_name)) continue;
        std::error_code entry_ec;
        if (!fs::is_regular_file(it->symlink_status(entry_ec))) continue;
        fs::remove(it->path(), entry_ec); // a file left for the next save; this one succeeded
    }
}

#ifndef _WIN32
// A file whose name Qt cannot spell, read by the standard library.
TWhole_File Read_Without_Qt(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {TRead_Status::Unreadable, {}};
    TWhole_File file{TRead_Status::Read, {}};
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        file.Bytes.append(buf, static_cast<size_t>(in.gcount()));
    if (in.bad()) return {TRead_Status::Unreadable, {}};
    return file;
}

// A file whose name Qt cannot spell, replaced by the standard library as QSaveFile would: a new
// file beside it (<name>.tmp-XXXXXX, which a later save removes if this one is cut short) with
// the old permission bits before any byte, every write checked to the close, then renamed over
// the old one. The standard library cannot sync the file before the rename.
bool Replace_Without_Qt(const fs::path& target, std::string_view bytes, bool exists,
                        fs::perms permissions) {
    if (exists) {
        // A read-only file refuses, as the rename alone would not.
        std::FILE* probe = std::fopen(target.c_str(), "r+b");
        if (!probe) return false;
        std::fclose(probe);
    }
    fs::path temp;
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = target;
        temp += ".tmp-" + Random_Suffix(6);
        out = std::fopen(temp.c_str(), "wbx"); // never an existing file
    }
    if (!out) return false;
    std::error_code ec;
    if (exists) fs::permissions(temp, permissions, ec);
    bool ok = !ec && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}
#endif

} // namespace

std::string Random_Suffix(int count) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < count; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    return suffix;
}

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
    const fs::path file_path = Path_Of(path);
    std::error_code ec;
    const fs::file_status st = fs::status(file_path, ec);
    if (st.type() == fs::file_type::not_found) return {TRead_Status::Missing, {}};
    // Only regular files: a FIFO or device could block or never end.
    if (ec || st.type() != fs::file_type::regular) return unreadable;
    const std::optional<QString> name = Qt_Path(file_path);
#ifndef _WIN32
    if (!name) return Read_Without_Qt(file_path);
#else
    if (!name) return unreadable;
#endif
    QFile f(*name);
    if (!f.open(QIODevice::ReadOnly)) return unreadable;
    TWhole_File file{TRead_Status::Read, {}};
    const std::uintmax_t size = fs::file_size(file_path, ec);
    if (!ec) file.Bytes.reserve(static_cast<size_t>(size));
    char buf[1 << 16];
    qint64 n;
    while ((n = f.read(buf, sizeof buf)) > 0)
        file.Bytes.append(buf, static_cast<size_t>(n));
    return n < 0 ? unreadable : file; // -1 is a read error; 0 the end of the file
}

bool Replace_Whole_File(const std::string& path, std::string_view bytes) {
    const std::optional<fs::path> resolved = Resolve_Links(Path_Of(path));
    if (!resolved) return false;
    const fs::path& target = *resolved;
    const std::optional<QString> name = Qt_Path(target);
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool exists = st.type() != fs::file_type::not_found;
    if (exists) {
        // QSaveFile would rename over a FIFO or a device.
        if (ec || st.type() != fs::file_type::regular) return false;
    }
#ifndef _WIN32
    if (!name) {
        if (!Replace_Without_Qt(target, bytes, exists, st.permissions())) return false;
        Remove_Stale_Temporaries(target);
        return true;
    }
#else
    if (!name) return false;
#endif
    if (exists) {
        // The rename needs only the folder writable; a read-only file must refuse as well.
        // Opening an existing file for update neither creates nor truncates it.
        QFile probe(*name);
        if (!probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
    }

    // Unbuffered: each write reaches the file at once, so its error is the write's own.
    QSaveFile file(*name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    // QSaveFile copies the old permissions but ignores a failure; before any byte is in the
    // file, so the new content is never more open than the old.
    if (exists && !file.setPermissions(Qt_Permissions(st.permissions()))) return false;
    const qint64 size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush()) return false;
    // Syncs the file to disk and renames it into place; a failed write makes it refuse. Qt
    // ignores a failed sync: only the writes before it are checked.
    if (!file.commit()) return false;
    Remove_Stale_Temporaries(target);
    return true;
}
