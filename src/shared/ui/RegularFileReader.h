#ifndef SHARED_UI_REGULARFILEREADER_H_
#define SHARED_UI_REGULARFILEREADER_H_

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

// Reads a whole regular file of bounded size for a page. The file is opened without blocking, so
// a pipe or device named by the page cannot stall the reading thread, and only the bytes really
// read are returned.
class RegularFileReader {
 public:
  enum class Outcome {
    Read,
    // |error| holds the system's reason.
    CannotOpen,
    ReadFailed,
    // A folder (|error| is EISDIR), a pipe, a device...
    NotRegular,
    TooLarge,
  };

  struct Result {
    Outcome outcome = Outcome::Read;
    boost::system::error_code error;
    std::string content;

    bool ok() const { return outcome == Outcome::Read; }
    // Why nothing was read, for a log line or a page: the system's message when there is one.
    std::string Reason(uint64_t limit) const;
  };

  static Result Read(const boost::filesystem::path& path, uint64_t limit);
};

#endif  // SHARED_UI_REGULARFILEREADER_H_
