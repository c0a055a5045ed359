/*
 * Tests the platform file helpers: reading and writing whole files, reading lines, and checking
 * that a file exists. A write is expected to replace the file through a new file and a rename,
 * leaving no temporary behind. It must replace a symbolic link rather than write through it, keep
 * an existing file's permission bits, and give a new file 0666 less the umask. On a read-only file
 * or in a missing folder it must fail and change nothing.
 */
#include "platform/platform.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pricewren::platform {
namespace {

// Returns 0 when stat fails; the rename test compares the inode before and after a write.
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
    // Seven bytes with an embedded NUL, a CR LF and bytes above 0x7f. The length is given
    // explicitly so that the NUL is kept.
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
    // Both CR LF and LF end a line, an empty line stays as an empty string, and a last line with
    // no end is kept.
    ASSERT_TRUE(writeWholeFile(path, "[s]\r\na=1\n\nlast"));
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"[s]", "a=1", "", "last"}));
    ASSERT_TRUE(writeWholeFile(path, "one\r\n"));
    // A trailing line end adds no empty last line. An empty file gives no lines at all, while a
    // missing file gives no value.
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
    // A new inode shows that the content went into another file, which was renamed over the name.
    EXPECT_NE(inodeOf(path), before) << "written in place instead of replaced";
    EXPECT_EQ(readWholeFile(path), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.path().toStdString())) {
        ++entries;
    }
    // A single entry means the write's temporary file did not stay in the folder.
    EXPECT_EQ(entries, 1);
}

// Returns an empty string if the path is not a link; it is used only in a failure message.
std::string linkTarget(const std::filesystem::path& link) {
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

// The files the program writes (a kept catalog, the settings, a CSV export) may be symbolic
// links, pointing into the same folder or elsewhere, even to nothing: the link's name gets the
// new file; the file it pointed to keeps its bytes.
TEST(Files, WriteReplacesASymbolicLinkNotTheFileItPointsTo) {
    struct Case {
        const char* name;       // the name written
        const char* pointsTo;   // the link's text, relative to the folder of the name
        const char* targetFile; // the file it reaches, relative to the test's folder; "" none
    };
    // The first three cases point out of data into elsewhere, one points to a file beside it in
    // data, and the last two reach no file.
    const Case cases[] = {
        {"catalog-TW-zh_TW.json.gz", "../elsewhere/catalog.bin", "elsewhere/catalog.bin"},
        {"Tarn.ini", "../elsewhere/settings.ini", "elsewhere/settings.ini"},
        {"prices.csv", "../elsewhere/report.csv", "elsewhere/report.csv"},
        {"Tarn.ini", "beside.ini", "data/beside.ini"},        // a link within the folder
        {"prices.csv", "../elsewhere/missing.csv", ""},       // a dangling link
        {"prices.csv", "/nonexistent-folder/report.csv", ""}, // an absolute one to nowhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.pointsTo);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "elsewhere");
        const std::filesystem::path link = root / "data" / c.name;
        const std::filesystem::path target = root / c.targetFile;
        const std::string targetBytes = "the target's own bytes\n";
        // A target file is made only for links that reach one, before the link exists, and by the
        // same write under test.
        if (*c.targetFile != '\0') {
            ASSERT_TRUE(writeWholeFile(target.string(), targetBytes));
        }
        // pointsTo becomes the link's text, so relative targets resolve from the data folder.
        std::filesystem::create_symlink(c.pointsTo, link);

        ASSERT_TRUE(writeWholeFile(link.string(), std::string("new\0bytes", 9)));

        EXPECT_FALSE(std::filesystem::is_symlink(link)) << "still a link to " << linkTarget(link);
        EXPECT_TRUE(std::filesystem::is_regular_file(link));
        EXPECT_EQ(readWholeFile(link.string()), std::string("new\0bytes", 9));
        if (*c.targetFile != '\0') {
            EXPECT_EQ(readWholeFile(target.string()), targetBytes);
        }
        // Nothing left beside it but the new file (and the link's target where it is there).
        int entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(root / "data")) {
            ++entries;
        }
        // A target inside data is the second entry; otherwise the new file is alone there.
        EXPECT_EQ(entries, std::string_view(c.targetFile).starts_with("data/") ? 2 : 1);
    }
}

TEST(Files, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    QTemporaryDir dir;
    const std::string kept = dir.filePath("kept.ini").toStdString();
    const std::string fresh = dir.filePath("fresh.csv").toStdString();
    ASSERT_TRUE(writeWholeFile(kept, "old"));
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    // umask returns the old mask, which is restored after both writes.
    const mode_t before = ::umask(027);
    ASSERT_TRUE(writeWholeFile(kept, "new"));
    ASSERT_TRUE(writeWholeFile(fresh, "new"));
    ::umask(before);
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // The replaced file keeps the mode that chmod gave it.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // 0666 less the umask 027
}

TEST(Files, AFileThatMayNotBeWrittenIsLeftAlone) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "a privileged user may write any file";
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("Tarn.ini").toStdString();
    ASSERT_TRUE(writeWholeFile(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The file is read-only by its mode. The write must fail and leave the old bytes, even though
    // a rename would need only the folder to be writable.
    EXPECT_FALSE(writeWholeFile(path, "new"));
    EXPECT_EQ(readWholeFile(path), "old");
}

TEST(Files, WriteIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(writeWholeFile(dir.filePath("no/such/file").toStdString(), "x"));
    EXPECT_FALSE(writeWholeFile("", "x"));
}

} // namespace
} // namespace pricewren::platform
