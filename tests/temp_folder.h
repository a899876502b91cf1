#pragma once
// A fresh folder of one test's own in the temporary folder, removed with all it holds when the
// object goes, so that no test leaves anything behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class Temp_Folder {
  public:
    Temp_Folder() {
        std::string pattern = ::testing::TempDir() + "velbor_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
        Path_ = pattern + "/";
    }
    ~Temp_Folder() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    // The folder's path, ending in '/'.
    const std::string& Path() const { return Path_; }

  private:
    std::string Path_;
};
