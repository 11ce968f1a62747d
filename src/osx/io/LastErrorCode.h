#ifndef OSX_IO_LASTERRORCODE_H_
#define OSX_IO_LASTERRORCODE_H_

#include <boost/system/error_code.hpp>

// The calling thread's errno as a system-category code. Call it right after the failed call,
// on the same thread, before anything else can overwrite errno.
boost::system::error_code GetLastErrorCode();

#endif  // OSX_IO_LASTERRORCODE_H_
