#ifndef SHARED_GAME_LAUNCHERROR_H_
#define SHARED_GAME_LAUNCHERROR_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_values.h"

// One failure on the way from a version's description to a running game. Errors travel as
// return values (an empty optional means success) and end up in the page's failure callback,
// so they are never thrown.
class LaunchError {
 public:
  // `code` is one of the LaunchErrors texts.
  explicit LaunchError(std::string code);

  // Each builder replaces its field, so a raise site can build the whole error in one
  // expression.
  LaunchError& WithFile(boost::filesystem::path path);
  LaunchError& WithError(boost::system::error_code error);
  LaunchError& WithURL(std::string text);
  LaunchError& WithDetails(std::string text);
  LaunchError& WithDisplayName(std::string text);

  // The dictionary the page receives. "exists" is looked up on disk now, not when the error
  // was raised.
  CefRefPtr<CefDictionaryValue> Serialize() const;
  // The text for the log: the code, then one line per field present.
  std::string ToString() const;

  bool HasSystemError() const { return systemError.value() != 0; }

  std::string code;
  boost::optional<boost::filesystem::path> file;
  boost::optional<std::string> url;
  boost::optional<std::string> details;
  boost::optional<std::string> displayName;
  boost::system::error_code systemError;
};

#endif  // SHARED_GAME_LAUNCHERROR_H_
