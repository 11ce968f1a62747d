/*
 * Builds the page runtime over the plumbing's host on the render thread and installs its frame
 * hooks before returning it as a raw pointer.
 */
#include "src/renderer/page_runtime_factory.h"

#include <memory>

#include "include/wrapper/cef_helpers.h"
#include "src/child/page_link.h"
#include "src/renderer/page_runtime_impl.h"
#include "src/renderer/plumbing_page_host.h"

namespace cefengine {

PageRuntime* CreatePageRuntime() {
  CEF_REQUIRE_RENDERER_THREAD();
  auto* runtime = new PageRuntimeImpl(std::make_unique<PlumbingPageHost>());
  runtime->InstallFrameScriptHooks();
  return runtime;
}

}  // namespace cefengine
