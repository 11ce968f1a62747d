// A module that carries the platform services as the launcher library does, so that a test
// can load copies of it from different bundles and ask each where its resources are.
#include <string>

#include "osx/io/OSXSystemUtils.h"

extern "C" __attribute__((visibility("default"))) const char* ProbeResource(const char* name) {
  static thread_local std::string found;
  found = GetResource(name);
  return found.c_str();
}
