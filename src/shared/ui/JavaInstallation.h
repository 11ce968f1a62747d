#ifndef SHARED_UI_JAVAINSTALLATION_H_
#define SHARED_UI_JAVAINSTALLATION_H_

#include <cstdint>

#include <boost/filesystem/path.hpp>

#include "include/cef_values.h"

// The Java runtime games run with, and where it came from.
class JavaInstallation {
 public:
  enum Source : int32_t {
    BUNDLED = 0,
    SYSTEM = 1,
  };

  JavaInstallation(Source source, boost::filesystem::path executable);

  // {"executable": the path's text, "source": "bundled" or "system"}.
  CefRefPtr<CefDictionaryValue> Serialiaze() const;

  Source source;
  boost::filesystem::path executable;
};

#endif  // SHARED_UI_JAVAINSTALLATION_H_
