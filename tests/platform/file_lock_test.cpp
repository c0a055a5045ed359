// One holder at a time: a second taker waits its bounded while and goes without; the lock
// passes on when its holder lets go; a symbolic link is never followed.

#include "platform/file_lock.h"
#include "tests/fakes/temp_folder.h"

#include <gtest/gtest.h>

namespace pricewren::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileLock, OneHolderAtATime) {
    const fs::path folder = testing::freshFolder("lock");
    const std::string path = (folder / "watch-check.lock").string();
    {
        FileLock first(path, 0ms);
        ASSERT_TRUE(first.held());
        FileLock second(path, 200ms); // waits, then gives up
        EXPECT_FALSE(second.held());
        FileLock moved = std::move(first);
        EXPECT_TRUE(moved.held());
        EXPECT_FALSE(FileLock(path, 0ms).held());
    }
    EXPECT_TRUE(FileLock(path, 0ms).held()); // let go with its holder
    fs::remove_all(folder);
}

TEST(FileLock, NeverThroughALink) {
    const fs::path folder = testing::freshFolder("lock-link");
    const fs::path target = folder / "target";
    testing::writeBytes(target, "keep");
    fs::create_symlink(target, folder / "watch-check.lock");
    EXPECT_FALSE(FileLock((folder / "watch-check.lock").string(), 0ms).held());
    EXPECT_EQ(testing::readBytes(target), "keep");
    fs::remove_all(folder);
}

} // namespace
} // namespace pricewren::platform
