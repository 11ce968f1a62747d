/*
 * Runs ZipUnpacker on archives written for each case, from ordinary ones to archives with bad
 * names, wrong records or no zip content at all. Extraction goes through the entries in order and
 * stops at the first failure, and the tests read the last log line to see which entry that was.
 * Files extracted before the failure stay, so some tests also look at what the target folder
 * holds.
 */
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/unpack/ZipUnpacker.h"
#include "support/startpad/LogLines.h"
#include "support/startpad/TempFolder.h"
#include "support/startpad/ZipWriter.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture that writes an archive, unpacks it and keeps the paths for the checks that follow. A new
// log is opened for each unpack, so lines() covers the latest one.
class ZipUnpackerTest : public ::testing::Test {
 protected:
  bool unpack(const std::vector<test::ZipEntry>& entries) {
    test::WriteZip(zipPath(), entries);
    LogFile log(logPath(), false, false);
    return ZipUnpacker::unpackFile(File(zipPath()), File(folder()), log);
  }
  std::string zipPath() const { return temp.at("archive.zip"); }
  // Two levels that do not exist at first, so the unpacker has to create both. A name that climbs
  // one level out would land in "out", still inside the temporary folder, where a test can look
  // for it.
  std::string folder() const { return temp.at("out/inner"); }
  std::string logPath() const { return temp.at("log.txt"); }
  std::vector<std::string> lines() const { return test::LogLines(logPath()); }
  std::string unpackLine() const { return "Unpack " + zipPath() + " to " + folder(); }

  test::TempFolder temp;
};

TEST_F(ZipUnpackerTest, ExtractsFoldersAndFilesInArchiveOrder) {
  const std::string big = test::MixedBytes(100 * 1000);
  EXPECT_TRUE(unpack({{"a/", ""}, {"a/b.txt", "hello"}, {"a/c/", ""}, {"a/c/big.bin", big},
                      {"top.txt", ""}}));
  EXPECT_EQ("hello", test::ReadFileBytes(folder() + "/a/b.txt"));
  EXPECT_EQ(big, test::ReadFileBytes(folder() + "/a/c/big.bin"));
  EXPECT_TRUE(boost::filesystem::is_regular_file(folder() + "/top.txt"));
  // Folder entries are created without a log line, so five entries lead to three "Extracted"
  // lines.
  EXPECT_THAT(lines(),
              ElementsAre(unpackLine(), "Extracted a/b.txt to " + folder() + "/a/b.txt (5 bytes)",
                          "Extracted a/c/big.bin to " + folder() + "/a/c/big.bin (100000 bytes)",
                          "Extracted top.txt to " + folder() + "/top.txt (0 bytes)",
                          "Unpack successful"));
}

TEST_F(ZipUnpackerTest, AnEmptyArchiveUnpacks) {
  EXPECT_TRUE(unpack({}));
  EXPECT_THAT(lines(), ElementsAre(unpackLine(), "Unpack successful"));
  EXPECT_TRUE(boost::filesystem::is_directory(folder())) << "the folder is made with its parents";

  // This is a zip's end record by itself: a four-byte signature, sixteen zero bytes for disk
  // numbers, counts, size and offset, and a two-byte comment length of 3, low byte first, with the
  // comment "abc". The explicit lengths are needed because a plain literal would end at its first
  // zero byte.
  const std::string withComment = std::string("PK\x05\x06", 4) + std::string(16, '\0') +
                                  std::string("\x03\x00", 2) + "abc";
  temp.write("archive.zip", withComment);
  LogFile log(logPath(), false, false);
  EXPECT_TRUE(ZipUnpacker::unpackFile(File(zipPath()), File(folder()), log));

  // The record still announces a comment of 3 bytes while 11 now follow it, so it no longer
  // reaches exactly to the end of the file and is not accepted.
  temp.write("archive.zip", withComment + "trailing");
  LogFile second(logPath(), false, false);
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(zipPath()), File(folder()), second));
}

TEST_F(ZipUnpackerTest, AFileBeforeItsFolderEntryFails) {
  // The unpacker does not create a missing parent folder on its own, so "a/b.txt" fails here
  // although the entry for "a/" comes later in the archive.
  EXPECT_FALSE(unpack({{"first.txt", "1"}, {"a/b.txt", "hello"}, {"a/", ""}}));
  EXPECT_THAT(lines(), ElementsAre(unpackLine(), "Extracted first.txt to " + folder() +
                                                     "/first.txt (1 bytes)",
                                   "Could not open destination file: " + folder() + "/a/b.txt"));
  EXPECT_TRUE(boost::filesystem::exists(folder() + "/first.txt")) << "earlier entries stay";
}

TEST_F(ZipUnpackerTest, NamesLeavingTheFolderAreRefused) {
  // The second name goes down one level and up two. Backslashes and a drive letter are refused on
  // this system too, where a file name could legally contain them.
  const char* names[] = {"../x", "a/../../x", "..\\x", "/abs/x", "\\abs\\x", "C:/x"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(unpack({{"a/", ""}, {name, "escaped"}}));
    EXPECT_THAT(lines().back(), HasSubstr("Could not open destination file: " + folder()));
    // From out/inner, both "../x" and "a/../../x" would arrive at out/x.
    EXPECT_FALSE(boost::filesystem::exists(temp.at("out/x")));
    EXPECT_FALSE(boost::filesystem::exists("/abs/x"));
  }
  // Two dots count when they make up a whole path component; inside a longer name such as "..b" or
  // "c.." they are harmless.
  EXPECT_FALSE(ZipUnpacker::escapesFolder("a/..b/c.."));
  EXPECT_FALSE(ZipUnpacker::escapesFolder("a/./b"));
}

TEST_F(ZipUnpackerTest, DataThatDisagreesWithItsRecordFails) {
  test::ZipEntry shortData{"short.bin", std::string(50, 'x')};
  // The archive records 100 bytes while the entry carries 50, and the message has to give both
  // numbers.
  shortData.recordedSize = 100;
  EXPECT_FALSE(unpack({shortData}));
  EXPECT_EQ("Extractable file short.bin was supposed to be 100 bytes but was actually 50 bytes",
            lines().back());

  test::ZipEntry damaged{"damaged.bin", "the payload"};
  // The size is right and just the checksum differs, so the mismatch can be noticed no earlier
  // than after the data has been read.
  damaged.recordedCrc = 0x12345678;
  EXPECT_FALSE(unpack({{"good.bin", "fine"}, damaged}));
  EXPECT_EQ("Extractable file damaged.bin does not match its CRC", lines().back());
  EXPECT_FALSE(boost::filesystem::exists(folder() + "/damaged.bin"))
      << "a damaged file is not left as if it were good";
}

TEST_F(ZipUnpackerTest, AFullDiskFailsTheExtraction) {
  boost::filesystem::create_directories(folder());
  // The entry's own name is a link to /dev/full, which opens normally but fails on writing. The
  // folder has to exist beforehand to hold the link.
  boost::filesystem::create_symlink("/dev/full", folder() + "/full.bin");
  EXPECT_FALSE(unpack({{"full.bin", test::MixedBytes(100 * 1000)}}));
  EXPECT_EQ("Could not write destination file: " + folder() + "/full.bin", lines().back());
}

TEST_F(ZipUnpackerTest, AnArchiveThatCannotBeReadIsNamed) {
  LogFile log(logPath(), false, false);
  const std::string missing = temp.at("missing.zip");
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(missing), File(folder()), log));
  EXPECT_THAT(lines(), ElementsAre("Unpack " + missing + " to " + folder(), missing + " not found"));

  // A file that exists but is no zip is reported with the same "not found" text as a missing one.
  const std::string garbage = temp.write("garbage.zip", std::string(1000, 'g'));
  LogFile second(logPath(), false, false);
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(garbage), File(folder()), second));
  EXPECT_EQ(garbage + " not found", lines().back());
}

TEST_F(ZipUnpackerTest, ANameTooLongForItsBufferIsRefused) {
  const std::string longName(600, 'n');
  EXPECT_FALSE(unpack({{longName, "data"}}));
  // The logged name is cut to 511 characters, which together with the terminator fills a buffer of
  // 512.
  EXPECT_EQ("Could not read file info: " + longName.substr(0, 511), lines().back());
  // is_empty() throws for a missing path, so this also shows that the target folder was made
  // before the name was refused.
  EXPECT_TRUE(boost::filesystem::is_empty(folder()));
}

}  // namespace
