// Whole files as text, for fixtures.
#ifndef TESTS_SUPPORT_UI_FILETEXT_H_
#define TESTS_SUPPORT_UI_FILETEXT_H_

#include <fstream>
#include <iterator>
#include <string>

#include <boost/filesystem.hpp>

inline std::string ReadFile(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the missing parent folders too.
inline void WriteFile(const boost::filesystem::path& path, const std::string& text) {
  boost::filesystem::create_directories(path.parent_path());
  std::ofstream(path.string(), std::ios::binary) << text;
}

#endif  // TESTS_SUPPORT_UI_FILETEXT_H_
