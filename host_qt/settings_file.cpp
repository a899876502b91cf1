/*
 * Loads and saves the world's settings through an ini object held in memory, with whole-file reads
 * and replacements beneath it.
 */
#include "host_qt/settings_file.h"

#include "host_qt/whole_file.h"
#include "world/velbor.h"

TIniFile Read_Ini_File(const std::string& path) {
    TWhole_File file = Read_Whole_File(path);
    if (file.Status == TRead_Status::Unreadable) return TIniFile::FromUnreadable(path);
    return TIniFile::FromText(path, std::move(file.Bytes));
}

TResult Update_Ini_File(const TIniFile& ini) {
    // Never write over content that was not read: it would be lost.
    if (ini.Unreadable() || !Replace_Whole_File(ini.FileName(), ini.Text()))
        return TResult::Fail(TFailure_Kind::Failed, "Unable to write to " + ini.FileName());
    return {};
}

void Load_Settings_File(TAnt_Hill& hill) {
    hill.Load_Settings(Read_Ini_File(hill.Settings_File));
}

TResult Save_Settings_File(const TAnt_Hill& hill) {
    // Read afresh, so that the settings are stored over what the file holds now; if storing them
    // fails, the file is not touched.
    TIniFile ini = Read_Ini_File(hill.Settings_File);
    if (TResult stored = hill.Store_Settings(ini); !stored) return stored;
    return Update_Ini_File(ini);
}
