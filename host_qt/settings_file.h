#pragma once
#include <string>

#include "world/ini_file.h"
#include "world/result.h"

class TAnt_Hill;

// The settings file on disk: the hosts read it and save it, the core never touches a file.

// Reads the file at path. A missing file is empty; a file that cannot be read is empty too,
// and never written over.
TIniFile Read_Ini_File(const std::string& path);

// Replaces the file atomically (the target of a symbolic link, which stays a link) by the
// bytes of ini; fails with "Unable to write to " + its file name, also for an unreadable file.
TResult Update_Ini_File(const TIniFile& ini);

// Reads the seven start settings from the world's settings file (defaults for missing keys).
void Load_Settings_File(TAnt_Hill& hill);

// Writes the seven start settings to the world's settings file, keeping its other contents;
// fails with "Unable to write to" and the file's path.
TResult Save_Settings_File(const TAnt_Hill& hill);
