#ifndef OSX_IO_UTF8STREAMDECODER_H_
#define OSX_IO_UTF8STREAMDECODER_H_

#include <string>
#include <string_view>

// Turns a byte stream that arrives in arbitrary pieces into valid UTF-8 text. A character
// split across two pieces is held back until its tail arrives; every ill-formed sequence
// becomes one U+FFFD, so no byte is silently dropped and later text is never affected.
class Utf8StreamDecoder {
 public:
  std::string Decode(std::string_view bytes);

  // The end of the stream: a character still incomplete becomes U+FFFD.
  std::string Finish();

 private:
  std::string pending_;
};

#endif  // OSX_IO_UTF8STREAMDECODER_H_
