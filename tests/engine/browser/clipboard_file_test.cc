// The clipboard stand-in without a file from the embedder: a private folder of the user's own,
// never one that someone else made or may enter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/control/clipboard_file.h"

namespace {

// Points XDG_RUNTIME_DIR at a fresh folder, so that the fallback folder, named after the user id,
// is one the tests can create, replace and remove.
class ClipboardFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/clipboard-fallback-XXXXXX";
    runtime_ = mkdtemp(pattern);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable is told apart from one set to an empty text, so TearDown can restore
    // either state.
    had_runtime_ = old != nullptr;
    if (old) old_runtime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    cefengine::SetClipboardFilePath("");
    folder_ = runtime_ + "/engine-clipboard-" + std::to_string(getuid());
  }
  void TearDown() override {
    if (had_runtime_)
      setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }

  // lstat looks at a link itself and not at its target. The mask drops the file type, so a private
  // folder gives 0700; 0 stands for a path that could not be examined.
  static mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  std::string runtime_;
  std::string folder_;
  std::string old_runtime_;
  bool had_runtime_ = false;
};

TEST_F(ClipboardFallbackTest, TextIsKeptInAPrivateFolderWithAPrivateFile) {
  ASSERT_TRUE(cefengine::WriteClipboardText("first"));
  ASSERT_TRUE(cefengine::WriteClipboardText("second text"));
  EXPECT_EQ("second text", cefengine::ReadClipboardText());
  EXPECT_EQ(folder_ + "/clipboard", cefengine::ClipboardFilePath());
  EXPECT_EQ(0700u, ModeOf(folder_));
  EXPECT_EQ(0600u, ModeOf(folder_ + "/clipboard"));
  // Nothing is left beside the file.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder_),
                             std::filesystem::directory_iterator()));
}

TEST_F(ClipboardFallbackTest, AFolderOthersMayEnterOrALinkInItsPlaceIsRefused) {
  ASSERT_EQ(0, mkdir(folder_.c_str(), 0777));
  // mkdir's mode is reduced by the umask, e.g. 0777 under 022 becomes 0755, so chmod sets the open
  // mode for certain.
  ASSERT_EQ(0, chmod(folder_.c_str(), 0777));
  EXPECT_FALSE(cefengine::WriteClipboardText("secret"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/clipboard"));

  ASSERT_EQ(0, rmdir(folder_.c_str()));
  const std::string elsewhere = runtime_ + "/elsewhere";
  // The target is itself private and would do as a folder, so the refusal has to come from the
  // link.
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), folder_.c_str()));
  EXPECT_FALSE(cefengine::WriteClipboardText("secret"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/clipboard"));
}

}  // namespace
