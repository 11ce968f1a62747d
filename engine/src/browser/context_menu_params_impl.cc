/*
 * Stores the flags and page address that the accessors report.
 */
#include "src/browser/context_menu_params_impl.h"

namespace cefengine {

ContextMenuParamsImpl::ContextMenuParamsImpl(int type_flags, const std::string& page_url)
    : type_flags_(type_flags), page_url_(page_url) {}

}  // namespace cefengine
