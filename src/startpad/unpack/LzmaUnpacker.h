#ifndef STARTPAD_UNPACK_LZMAUNPACKER_H_
#define STARTPAD_UNPACK_LZMAUNPACKER_H_

class File;
class LogFile;

// Decodes one ".lzma" file (the LZMA-Alone layout: properties, dictionary size, decoded size,
// compressed data) into one output file.
class LzmaUnpacker {
 public:
  // True when the whole file decoded. A failed decoding removes what it had written, so a
  // truncated output never stands in for the real one; the outcome is also logged.
  static bool unpackFile(const File& in, const File& out, LogFile& log);
};

#endif  // STARTPAD_UNPACK_LZMAUNPACKER_H_
