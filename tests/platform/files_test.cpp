#include "platform/platform.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pricewren::platform {
namespace {

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(Files, WholeFileRoundTripKeepsEveryByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QString::fromUtf8("数据.bin")).toStdString();
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(readWholeFile(path).has_value());
    const std::string bytes("a\0b\r\n\xff\xfe", 7);
    ASSERT_TRUE(writeWholeFile(path, bytes));
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(readWholeFile(path), bytes);
    EXPECT_FALSE(fileExists(dir.path().toStdString())) << "a folder is no file";
}

TEST(Files, LinesLoseTheirLineEndsWhicheverKind) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("lines.txt").toStdString();
    EXPECT_FALSE(readLines(path).has_value());
    ASSERT_TRUE(writeWholeFile(path, "[s]\r\na=1\n\nlast"));
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"[s]", "a=1", "", "last"}));
    ASSERT_TRUE(writeWholeFile(path, "one\r\n"));
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"one"}));
    ASSERT_TRUE(writeWholeFile(path, ""));
    EXPECT_EQ(readLines(path), (std::vector<std::string>{}));
}

TEST(Files, WriteReplacesTheFileByRenameAndLeavesNothingBehind) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Tarn.ini").toStdString();
    ASSERT_TRUE(writeWholeFile(path, "old"));
    const ino_t before = inodeOf(path);
    ASSERT_TRUE(writeWholeFile(path, "new"));
    EXPECT_NE(inodeOf(path), before) << "written in place instead of replaced";
    EXPECT_EQ(readWholeFile(path), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.path().toStdString())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Files, WriteIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(writeWholeFile(dir.filePath("no/such/file").toStdString(), "x"));
    EXPECT_FALSE(writeWholeFile("", "x"));
}

} // namespace
} // namespace pricewren::platform
