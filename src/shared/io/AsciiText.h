#ifndef SHARED_IO_ASCIITEXT_H_
#define SHARED_IO_ASCIITEXT_H_

#include <string>

// Lower case for texts that are ASCII by their format (digests, level names): no locale is
// consulted for each character, and bytes beyond ASCII stay as they are.
inline std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

#endif  // SHARED_IO_ASCIITEXT_H_
