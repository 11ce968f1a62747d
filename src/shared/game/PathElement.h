#ifndef SHARED_GAME_PATHELEMENT_H_
#define SHARED_GAME_PATHELEMENT_H_

#include <string>

#include <boost/filesystem/path.hpp>

// Ids from a version description name folders and files of their own below the work
// directory; they must stay one plain element so that nothing outside that folder is touched.
bool IsPlainPathElement(const std::string& name);

// A relative name (such as an asset name or a zip entry) that stays below the folder it is
// appended to: not empty, not absolute, and without a ".." element.
bool StaysInsideFolder(const boost::filesystem::path& name);

#endif  // SHARED_GAME_PATHELEMENT_H_
