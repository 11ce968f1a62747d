// base::Unretained, base::ConstRef and base::Owned live with base::Bind.
#ifndef CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_
#define CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_
#include "include/base/cef_bind.h"
#endif  // CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_
