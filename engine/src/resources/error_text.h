// The engine's text of a network error code, as load errors report it.
#ifndef CEF_SRC_RESOURCES_ERROR_TEXT_H_
#define CEF_SRC_RESOURCES_ERROR_TEXT_H_

#include <string>

namespace cefengine {

// "net::ERR_CONNECTION_REFUSED" for -102; "net::ERR_FAILED" for a code without a name.
std::string ErrorCodeText(int error_code);

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_ERROR_TEXT_H_
