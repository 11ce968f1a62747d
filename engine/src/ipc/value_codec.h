// The wire form of engine values between processes: every value type kept exactly, INT and
// DOUBLE distinct, dictionaries and lists nested to any depth.
#ifndef CEF_SRC_IPC_VALUE_CODEC_H_
#define CEF_SRC_IPC_VALUE_CODEC_H_

#include <cstddef>
#include <string>

#include "include/cef_values.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

// EncodeListValue and DecodeListValue are declared in include/test/cef_test_support.h, for
// benchmarks and fuzzers.

// A frame on the socket: the size of what follows (4 bytes, least significant first), then the
// encoded list.
constexpr size_t kFrameHeaderSize = 4;
// The whole frame of |list|, header included, so that sending it copies nothing more.
std::string EncodeFrame(CefRefPtr<CefListValue> list);
// The frame of the list [kind, name, arguments] (a null |arguments| as an empty list), as
// EncodeFrame would make it, without that list: setting the arguments in it would copy them.
std::string EncodeProcessMessageFrame(int kind, const CefString& name,
                                      CefRefPtr<CefListValue> arguments);

// Null when the |size| bytes at |data| are not a complete encoded list.
CefRefPtr<CefListValue> DecodeListValue(const char* data, size_t size);

}  // namespace cefengine

#endif  // CEF_SRC_IPC_VALUE_CODEC_H_
