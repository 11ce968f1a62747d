/*
 * Runs LzmaUnpacker on files made by the fixtures, on one packed by the system's xz, and on
 * damaged or unopenable ones. Each attempt is judged three ways: by the returned result, by the
 * exact lines in the log and by what is left at the output path. The log and the output sit beside
 * the input in a temporary folder that belongs to the test.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/unpack/LzmaUnpacker.h"
#include "support/startpad/LogLines.h"
#include "support/startpad/TempFolder.h"

namespace {

using ::testing::ElementsAre;

// Fixture with fixed names for input, output and log, so that a test can call unpack repeatedly.
// Each call overwrites the input and opens a new log, which is why lines() shows just the latest
// attempt.
class LzmaUnpackerTest : public ::testing::Test {
 protected:
  // Decodes |packed| and answers the result; the log lines and output are then at hand.
  bool unpack(const std::string& packed) {
    const std::string in = temp.write("in.lzma", packed);
    LogFile log(logPath(), false, false);
    return LzmaUnpacker::unpackFile(File(in), File(outPath()), log);
  }
  std::string logPath() const { return temp.at("log.txt"); }
  std::string outPath() const { return temp.at("out.bin"); }
  std::vector<std::string> lines() const { return test::LogLines(logPath()); }
  std::string unpackLine() const {
    return "Unpack " + temp.at("in.lzma") + " to " + outPath();
  }

  test::TempFolder temp;
};

// Larger than the decoder's buffers, so several reads and writes each.
const std::string kData = test::MixedBytes(300 * 1000 + 17);

TEST_F(LzmaUnpackerTest, DecodesRecordedAndUnknownSizes) {
  // The fourth combination, unknown size without an end marker, gives the decoder no way to find
  // the end of the data and is among the failures further down.
  struct Case {
    const char* name;
    bool recordSize;
    bool endMarker;
  } cases[] = {
      {"recorded size", true, false},
      {"recorded size and end marker", true, true},
      {"unknown size with end marker", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(unpack(test::LzmaAlone(kData, c.recordSize, c.endMarker)));
    EXPECT_EQ(kData, test::ReadFileBytes(outPath()));
    EXPECT_THAT(lines(), ElementsAre(unpackLine(), "Unpack successful"));
  }
}

TEST_F(LzmaUnpackerTest, DecodesEmptyData) {
  EXPECT_TRUE(unpack(test::LzmaAlone("", true, false)));
  // Checked separately from the content, because an empty output still has to be created as a
  // file.
  EXPECT_TRUE(boost::filesystem::exists(outPath()));
  EXPECT_EQ("", test::ReadFileBytes(outPath()));
}

TEST_F(LzmaUnpackerTest, DecodesWhatTheSystemToolPacks) {
  const std::string plain = temp.write("plain.bin", kData);
  const std::string command = "xz --format=lzma -k -c '" + plain + "' > '" + temp.at("xz.lzma") + "'";
  // A shell without xz answers with a nonzero status, and the test is then skipped instead of
  // failing.
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "no xz here";
  EXPECT_TRUE(unpack(test::ReadFileBytes(temp.at("xz.lzma"))));
  EXPECT_EQ(kData, test::ReadFileBytes(outPath()));
}

TEST_F(LzmaUnpackerTest, FailuresAreLoggedAndLeaveNoOutput) {
  std::string truncated = test::LzmaAlone(kData, true, false);
  // Half of the file is still far longer than the header, so the header is read in full and the
  // decoding itself runs out of input.
  truncated.resize(truncated.size() / 2);
  std::string badProperties = test::LzmaAlone(kData, true, false);
  // The first byte packs three LZMA parameters into one value, which has to be below 9 * 5 * 5 =
  // 225. 0xff is 255 and is refused before decoding starts.
  badProperties[0] = char(0xff);
  struct Case {
    const char* name;
    std::string packed;
    const char* outcome;
  } cases[] = {
      {"unknown size without end marker", test::LzmaAlone(kData, false, false), "Data error"},
      {"header cut short", std::string(12, '\x5d'), "6"},
      {"compressed data cut short", truncated, "Data error"},
      {"unsupported properties", badProperties, "4"},
  };
  // The header takes 13 bytes, five of properties and eight of size, so the 12 bytes of the second
  // case end one short of it. Outcomes without a text of their own are logged as the decoder's
  // bare error number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(unpack(c.packed));
    EXPECT_THAT(lines(), ElementsAre(unpackLine(), c.outcome));
    EXPECT_FALSE(boost::filesystem::exists(outPath())) << "a partial output is removed";
  }
}

TEST_F(LzmaUnpackerTest, AFullDiskFailsTheDecoding) {
  // On Linux /dev/full can be opened for writing, but writes to it fail as if the disk were full.
  // The link makes the unpacker's output end there, so the failure comes from writing and not from
  // opening.
  boost::filesystem::create_symlink("/dev/full", outPath());
  EXPECT_FALSE(unpack(test::LzmaAlone(kData, true, false)));
  EXPECT_THAT(lines(), ElementsAre(unpackLine(), "Can not write output file"));
}

TEST_F(LzmaUnpackerTest, UnopenableFilesAreNamed) {
  LogFile log(logPath(), false, false);
  const std::string missing = temp.at("missing.lzma");
  EXPECT_FALSE(LzmaUnpacker::unpackFile(File(missing), File(outPath()), log));
  EXPECT_THAT(lines(), ElementsAre("Unpack " + missing + " to " + outPath(),
                                   "Unable to open: " + missing));
  EXPECT_FALSE(boost::filesystem::exists(outPath())) << "no output is created";

  const std::string in = temp.write("in.lzma", test::LzmaAlone(kData, true, false));
  const std::string intoFolder = temp.at("folder");
  boost::filesystem::create_directory(intoFolder);
  // Opening the log again starts it over; the lines compared below contain nothing of the first
  // attempt.
  LogFile second(logPath(), false, false);
  EXPECT_FALSE(LzmaUnpacker::unpackFile(File(in), File(intoFolder), second));
  EXPECT_THAT(lines(), ElementsAre("Unpack " + in + " to " + intoFolder,
                                   "Unable to open: " + intoFolder));
  // A failed attempt must not take the existing folder for a partial output and remove it.
  EXPECT_TRUE(boost::filesystem::is_directory(intoFolder));
}

}  // namespace
