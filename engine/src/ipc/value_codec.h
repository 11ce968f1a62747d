// The wire form of engine values between processes: every value type kept exactly, INT and
// DOUBLE distinct, dictionaries and lists nested to any depth.
#ifndef CEF_SRC_IPC_VALUE_CODEC_H_
#define CEF_SRC_IPC_VALUE_CODEC_H_

#include <string>

#include "include/cef_values.h"

namespace cefengine {

std::string EncodeListValue(CefRefPtr<CefListValue> list);

// Null when |bytes| is not a complete encoded list.
CefRefPtr<CefListValue> DecodeListValue(const std::string& bytes);

}  // namespace cefengine

#endif  // CEF_SRC_IPC_VALUE_CODEC_H_
