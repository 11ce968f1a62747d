/*
 * Tells switches from values by the leading "--"; a switch's value can only be the element right
 * after it.
 */
#include "startpad/configuration/SwitchValue.h"

bool IsSwitch(const std::string& element) {
  return element.compare(0, 2, "--") == 0;
}

std::optional<std::string> SwitchValue(const std::vector<std::string>& arguments,
                                       const std::string& name) {
  // Adding 1 to the index, not subtracting from the size, avoids wrap-around on an empty list.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == name && !IsSwitch(arguments[i + 1]))
      return arguments[i + 1];
  }
  return std::nullopt;
}
