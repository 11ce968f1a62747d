#ifndef STARTPAD_FILES_STRINGUTILITIES_H_
#define STARTPAD_FILES_STRINGUTILITIES_H_

#include <string>
#include <vector>

class StringUtilities {
 public:
  // The pieces between separators: an empty text has none, a separator at the end adds no
  // empty last piece, one at the start gives an empty first piece.
  static std::vector<std::string> split(const std::string& text, char separator);
  static void split(const std::string& text, char separator, std::vector<std::string>& pieces);

  // The non-empty arguments joined by single spaces, each holding a space in double quotes.
  static std::string makeIntoLaunchString(const std::vector<std::string>& arguments);
};

#endif  // STARTPAD_FILES_STRINGUTILITIES_H_
