#pragma once
// A fresh folder per test under the system's temporary folder, removed afterwards, and a way
// to make a folder refuse new files even for the superuser (who ignores permission bits).

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace pricewren::testing {

inline std::filesystem::path freshFolder(const std::string& purpose) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto folder = std::filesystem::temp_directory_path() /
                  ("pricewren-" + std::to_string(::getpid()) + "-" + purpose + "-" +
                   info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline bool canCreateFileIn(const std::filesystem::path& folder) {
    const auto probe = folder / ".probe";
    {
        std::ofstream out(probe);
        if (!out) {
            return false;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return true;
}

// Makes the folder read-only: no write permission, and the immutable flag when the permission
// bits alone do not stop this process. Returns whether new files are now refused.
bool makeFolderReadOnly(const std::filesystem::path& folder);
// Undoes makeFolderReadOnly so the folder can be removed.
void makeFolderWritable(const std::filesystem::path& folder);

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace pricewren::testing
