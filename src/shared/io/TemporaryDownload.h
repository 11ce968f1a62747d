#ifndef SHARED_IO_TEMPORARYDOWNLOAD_H_
#define SHARED_IO_TEMPORARYDOWNLOAD_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "shared/io/ExclusiveFileWriteHandler.h"

// The files a download writes before its target is in place: the temporary
// file in the system's temporary folder and, when the target lies on another
// volume, the copy beside the target. Their names carry the writer's process
// id and the writer holds them locked, so that what a killed launcher left
// behind is told apart from what another launcher still writes.
class TemporaryDownload {
 public:
  // Creates a new file "<prefix>tessarion-<pid>-<random>" in |folder|, held
  // locked by the returned writer; null with |error| set when none could be
  // made. |path| receives its name.
  static CefRefPtr<ExclusiveFileWriteHandler> Create(const boost::filesystem::path& folder,
                                                     const std::string& prefix,
                                                     boost::filesystem::path& path,
                                                     boost::system::error_code& error);

  // Removes the files of |folder| named as Create names them after |prefix|
  // whose process no longer runs and that nobody holds locked.
  static void RemoveLeftovers(const boost::filesystem::path& folder, const std::string& prefix);

  // Copies |from| to |to|, which must not exist: to a new name beside |to|
  // first, then renamed to |to| without replacing anything, so that no
  // interrupted copy, not even one of a killed process, is ever found at |to|.
  static boost::system::error_code CopyIntoPlace(const boost::filesystem::path& from,
                                                 const boost::filesystem::path& to);
};

#endif  // SHARED_IO_TEMPORARYDOWNLOAD_H_
