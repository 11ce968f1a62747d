/*
 * Judges names by their text alone; the disk is not consulted and links are not resolved.
 */
#include "shared/game/PathElement.h"

bool IsPlainPathElement(const std::string& name) {
  // The explicit length 2 keeps the NUL in the searched set.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool StaysInsideFolder(const boost::filesystem::path& name) {
  if (name.empty() || name.has_root_path()) return false;
  if (name.native().find('\0') != std::string::npos) return false;
  for (const boost::filesystem::path& element : name) {
    if (element == "..") return false;
  }
  return true;
}
