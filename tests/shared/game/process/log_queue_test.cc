/*
 * Checks that LogQueue gives back what was pushed, unchanged and in order, including when the
 * entries need more than one block or the queue is moved. Entries go in through Push and come out
 * through ForEach as views; ReadBack turns these into LogEntry objects, which ExpectSame compares
 * field by field.
 */
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "shared/game/LogQueue.h"

namespace {

std::vector<LogEntry> ReadBack(const LogQueue& queue) {
  std::vector<LogEntry> entries;
  queue.ForEach([&entries](const LogQueue::View& entry) {
    // Copies the texts of the view into strings, so the result does not depend on the queue's
    // storage after the walk.
    entries.emplace_back(entry.source, entry.level, std::string(entry.logger),
                         std::string(entry.thread), std::string(entry.message), entry.time);
  });
  return entries;
}

void ExpectSame(const LogEntry& expected, const LogEntry& actual) {
  EXPECT_EQ(actual.source, expected.source);
  EXPECT_EQ(actual.level, expected.level);
  EXPECT_EQ(actual.logger, expected.logger);
  EXPECT_EQ(actual.thread, expected.thread);
  EXPECT_EQ(actual.message, expected.message);
  EXPECT_EQ(actual.time, expected.time);
}

// Has a zero byte inside, so its length must come from sizeof, less the closing zero. Built from
// the bare pointer, the string would end after "zero ".
const char kMixed[] = "zero \0 byte, \xC3\xA4 and a line\nend";

TEST(LogQueueTest, GivesBackEveryEntryAsItWasInArrivalOrder) {
  const boost::posix_time::ptime time = LogEntry::TimeFromEpochMS(1234567890123);
  std::vector<LogEntry> entries = {
      LogEntry(LogEntry::Info, "a launcher line"),
      LogEntry(LogEntry::Game, LogEntry::Debug, "", "", "", time),
      LogEntry(LogEntry::Game, LogEntry::Warn, "net.Client", "Render thread",
               std::string(kMixed, sizeof(kMixed) - 1), time),
      // Values outside the enums and the calendar are kept as they are.
      LogEntry(static_cast<LogEntry::Source>(7), static_cast<LogEntry::Level>(-3), "x", "y", "z",
               boost::posix_time::ptime(boost::posix_time::not_a_date_time)),
      LogEntry(LogEntry::Launcher, LogEntry::Fatal, "monitor", "Process Monitor",
               "latest", LogEntry::TimeFromEpochMS(~0ull)),
      // Larger than a block, between two small ones.
      LogEntry(LogEntry::Game, LogEntry::Error, "game", "", std::string(200 * 1024, 'm'), time),
      LogEntry(LogEntry::Info, "after the large one"),
  };
  LogQueue queue;
  EXPECT_TRUE(queue.Empty());
  for (const LogEntry& entry : entries) queue.Push(entry);
  // Size counts entries, whatever room they take: the large one counts as one.
  EXPECT_EQ(queue.Size(), entries.size());

  std::vector<LogEntry> read = ReadBack(queue);
  ASSERT_EQ(read.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) ExpectSame(entries[i], read[i]);
}

TEST(LogQueueTest, ManyEntriesSpanBlocksAndAMovedQueueKeepsThem) {
  LogQueue queue;
  for (int i = 0; i < 20000; ++i)
    queue.Push(LogEntry(LogEntry::Debug, "line " + std::to_string(i)));
  LogQueue taken = std::move(queue);
  // Gives the moved-from queue a known empty state and shows that this does not disturb the
  // entries now held by taken.
  queue = LogQueue();
  EXPECT_TRUE(queue.Empty());

  int next = 0;
  taken.ForEach([&next](const LogQueue::View& entry) {
    EXPECT_EQ(entry.message, "line " + std::to_string(next));
    EXPECT_EQ(entry.logger, "launcher");
    EXPECT_EQ(entry.thread, "main");
    ++next;
  });
  // Without this count the checks inside ForEach would also pass if it visited too few entries or
  // none.
  EXPECT_EQ(next, 20000);
}

}  // namespace
