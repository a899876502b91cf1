#pragma once
#include <string>
#include <string_view>

// What reading a whole file found.
enum class TRead_Status { Read, Missing, Unreadable };

// A whole file as read from disk.
struct TWhole_File {
    TRead_Status Status = TRead_Status::Missing;
    std::string Bytes;
};

// Reads a regular file (path as UTF-8 text, as for every path here), following symbolic links.
// Nothing there (a dangling link included) is Missing; a link loop, a folder, a FIFO, a device or a
// file that cannot be read whole is Unreadable, and its bytes are empty.
TWhole_File Read_Whole_File(const std::string& path);

// Replaces the content of path, or of the file that its symbolic links end at, by bytes: written
// to a temporary file in the same folder (QSaveFile), synced and renamed into place, so the old
// content stays whole on any failure. The new file keeps the old one's permission bits. A
// successful save then removes the temporary files that earlier versions left when killed
// half-way. False on any failure; a read-only file or folder, a link loop, a folder, a FIFO or a
// device is a failure too.
bool Replace_Whole_File(const std::string& path, std::string_view bytes);

// count random letters and digits, for a name beside a file that nothing has yet.
std::string Random_Suffix(int count);

// True when name is one of the temporary files that earlier versions of Replace_Whole_File made
// for file_name: the file name, ".tmp-" and six letters or digits.
bool Is_Temporary_Of(std::string_view name, std::string_view file_name);
