// Basic engine types: fixed enum values and CefTime conversions.
#include "gtest/gtest.h"
#include "include/internal/cef_types.h"

namespace {

TEST(CefTypesTest, ThreadAndValueIdsKeepTheEngineNumbers) {
  // Compares with literal numbers, so inserting or reordering an enum entry fails here and does
  // not silently shift the ids.
  EXPECT_EQ(TID_UI, 0);
  EXPECT_EQ(TID_DB, 1);
  EXPECT_EQ(TID_FILE, 2);
  EXPECT_EQ(TID_FILE_USER_BLOCKING, 3);
  EXPECT_EQ(TID_PROCESS_LAUNCHER, 4);
  EXPECT_EQ(TID_CACHE, 5);
  EXPECT_EQ(TID_IO, 6);
  EXPECT_EQ(TID_RENDERER, 7);
  EXPECT_EQ(VTYPE_INVALID, 0);
  EXPECT_EQ(VTYPE_NULL, 1);
  EXPECT_EQ(VTYPE_LIST, 8);
  EXPECT_EQ(LOGSEVERITY_DISABLE, 99);
  EXPECT_EQ(JSON_PARSE_ERROR_COUNT, 9);
  // A result of 5 means that the two flags set bits 0 and 2 between them.
  EXPECT_EQ(JSON_WRITER_PRETTY_PRINT | JSON_WRITER_OMIT_BINARY_VALUES, 5);
  EXPECT_EQ(sizeof(int32), 4u);
  EXPECT_EQ(sizeof(int64), 8u);
}

TEST(CefTypesTest, CefTimeConversions) {
  CefTime t;
  EXPECT_TRUE(t.IsEmpty());
  t.SetTimeT(1614834368);  // 2021-03-04 05:06:08 UTC, a Thursday
  EXPECT_EQ(t.year, 2021);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day_of_month, 4);
  // Days count from Sunday as 0, so Thursday is 4.
  EXPECT_EQ(t.day_of_week, 4);
  EXPECT_EQ(t.hour, 5);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.second, 8);
  EXPECT_EQ(t.GetTimeT(), 1614834368);
  // A quarter is exact in binary, so it gives 250 ms and survives the way back without rounding.
  t.SetDoubleT(1614834368.25);
  EXPECT_EQ(t.millisecond, 250);
  EXPECT_DOUBLE_EQ(t.GetDoubleT(), 1614834368.25);
  CefTime later(static_cast<time_t>(1614834370));
  // Measured from the first time to the second, in milliseconds: 370 - 368.25 = 1.75 s, so 1750.
  EXPECT_EQ(CefTime::Delta(t, later), 1750);
  CefTime now;
  now.Now();
  EXPECT_GT(now.year, 2020);
}

}  // namespace
