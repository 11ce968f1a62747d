// Until a page runtime is linked, documents are only recorded by the plumbing.
#include "src/child/page_link.h"

namespace cefengine {

__attribute__((weak)) PageRuntime* CreatePageRuntime() { return nullptr; }

}  // namespace cefengine
