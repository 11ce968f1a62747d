#ifndef STARTPAD_CONFIGURATION_SWITCHVALUE_H_
#define STARTPAD_CONFIGURATION_SWITCHVALUE_H_

#include <optional>
#include <string>
#include <vector>

// Whether |element| is a switch and so never the value of the switch before it.
bool IsSwitch(const std::string& element);

// The value after the first |name| that has one: the next element, unless that is a switch.
std::optional<std::string> SwitchValue(const std::vector<std::string>& arguments,
                                       const std::string& name);

#endif  // STARTPAD_CONFIGURATION_SWITCHVALUE_H_
