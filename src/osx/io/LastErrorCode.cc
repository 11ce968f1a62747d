/*
 * Wraps errno in a Boost error code without changing it.
 */
#include "osx/io/LastErrorCode.h"

#include <cerrno>

boost::system::error_code GetLastErrorCode() {
  return boost::system::error_code(errno, boost::system::system_category());
}
