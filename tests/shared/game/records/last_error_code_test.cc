/*
 * Sets errno by hand and checks that GetLastErrorCode returns that number in the system category,
 * with the system's own text for nonzero values.
 */
#include "osx/io/LastErrorCode.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(LastErrorCodeTest, IsErrnoInTheSystemCategory) {
  for (int number : {ENOENT, EACCES, 0}) {
    errno = number;
    const boost::system::error_code code = GetLastErrorCode();
    EXPECT_EQ(code.value(), number);
    EXPECT_EQ(code.category(), boost::system::system_category());
    if (number != 0) {
      EXPECT_EQ(code.message(), std::strerror(number));
    }
  }
}

}  // namespace
