// Whole-file helpers for tests that set up and inspect folders.
#ifndef TESTS_SUPPORT_FILES_TESTFILES_H_
#define TESTS_SUPPORT_FILES_TESTFILES_H_

#include <fstream>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>

namespace testfiles {

// Creates the parent folders; replaces any earlier content.
inline void WriteFile(const boost::filesystem::path& path, const std::string& content) {
  boost::filesystem::create_directories(path.parent_path());
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  out << content;
}

// Empty when the file cannot be read.
inline std::string ReadFile(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace testfiles

#endif  // TESTS_SUPPORT_FILES_TESTFILES_H_
