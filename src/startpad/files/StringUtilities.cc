/*
 * Splits text at a separator and joins arguments into one command line.
 */
#include "startpad/files/StringUtilities.h"

#include <sstream>

std::vector<std::string> StringUtilities::split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  split(text, separator, pieces);
  return pieces;
}

void StringUtilities::split(const std::string& text, char separator,
                            std::vector<std::string>& pieces) {
  std::istringstream in(text);
  std::string piece;
  // Appends without clearing, so earlier entries in pieces stay; "a,,b" split at a comma adds "a",
  // "" and "b".
  while (std::getline(in, piece, separator))
    pieces.push_back(piece);
}

std::string StringUtilities::makeIntoLaunchString(const std::vector<std::string>& arguments) {
  std::string result;
  for (const std::string& argument : arguments) {
    if (argument.empty())
      continue;
    if (argument.find(' ') != std::string::npos)
      result += "\"" + argument + "\"";
    else
      result += argument;
    result += " ";
  }
  // Each kept argument left a space behind it; with none kept, pop_back would be undefined.
  if (!result.empty())
    result.pop_back();
  return result;
}
