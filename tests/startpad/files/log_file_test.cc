/*
 * Checks that a log starts with a byte order mark, reaches the disk while still open, and drops
 * its lines quietly when disabled or impossible to open. The constructor's flags choose appending
 * and disabling.
 */
#include <string>

#include <gtest/gtest.h>

#include "startpad/files/LogFile.h"
#include "support/startpad/TempFolder.h"

namespace {

// The UTF-8 byte order mark, three bytes long.
constexpr char kMark[] = "\xEF\xBB\xBF";

TEST(LogFileTest, LinesFollowTheMarkAndAreFlushedAtTheirEnd) {
  test::TempFolder temp;
  const std::string path = temp.write("nativelog.txt", "old contents");
  LogFile log(path, false, false);
  EXPECT_EQ(kMark, test::ReadFileBytes(path)) << "a new log is truncated and begins with the mark";
  log << "Native Launcher Version: " << 1662 << std::endl;
  log << "x64: " << true << std::endl;
  log << "pending";
  // writeLine adds no line end, but it flushes, which also carries out the "pending" text before
  // it.
  log.writeLine("raw");
  EXPECT_EQ(std::string(kMark) + "Native Launcher Version: 1662\nx64: 1\npendingraw",
            test::ReadFileBytes(path))
      << "every line is on disk while the log is still open";
}

TEST(LogFileTest, TheMarkGoesOnlyIntoAnEmptyFile) {
  test::TempFolder temp;
  const std::string path = temp.write("appended.txt", "");
  {
    // The inner scope closes this log before the next one opens the same file, which is no longer
    // empty and gets no second mark.
    LogFile log(path, true, false);
    log << "first" << std::endl;
  }
  {
    LogFile log(path, true, false);
    log << "second" << std::endl;
  }
  EXPECT_EQ(std::string(kMark) + "first\nsecond\n", test::ReadFileBytes(path));

  const std::string missing = temp.at("created.txt");
  LogFile created(missing, true, false);
  EXPECT_EQ(kMark, test::ReadFileBytes(missing));
}

TEST(LogFileTest, DisabledOrUnopenableLogsLoseTheirLines) {
  test::TempFolder temp;
  {
    LogFile disabled(temp.at("disabled.txt"), false, true);
    disabled << "lost" << std::endl;
    disabled.writeLine("lost");
  }
  EXPECT_FALSE(boost::filesystem::exists(temp.at("disabled.txt")));

  LogFile folder(temp.path().string(), false, false);
  folder << "lost" << std::endl;
  LogFile unreachable(temp.at("no/such/folder/log.txt"), false, false);
  unreachable << "lost" << std::endl;
  // Opening a log does not create missing parent folders.
  EXPECT_FALSE(boost::filesystem::exists(temp.at("no")));
}

}  // namespace
