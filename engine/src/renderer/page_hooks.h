// The native hooks object that the script side of the page runtime calls.
#ifndef CEF_SRC_RENDERER_PAGE_HOOKS_H_
#define CEF_SRC_RENDERER_PAGE_HOOKS_H_

#include <JavaScriptCore/JavaScript.h>

#include <memory>

namespace cefengine {

class PageContext;

class PageHooks {
 public:
  // A hooks object bound to |page|; its calls do nothing once the page is gone.
  static JSObjectRef Create(JSContextRef ctx, std::weak_ptr<PageContext> page);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_HOOKS_H_
