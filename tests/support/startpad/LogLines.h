// The lines of a startpad log file, after its byte order mark.

#ifndef TESTS_SUPPORT_STARTPAD_LOGLINES_H_
#define TESTS_SUPPORT_STARTPAD_LOGLINES_H_

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> LogLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string contents = text.str();
  if (contents.rfind("\xEF\xBB\xBF", 0) == 0)
    contents.erase(0, 3);
  std::vector<std::string> lines;
  std::istringstream reader(contents);
  for (std::string line; std::getline(reader, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_LOGLINES_H_
