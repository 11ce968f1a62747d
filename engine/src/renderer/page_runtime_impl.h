// The renderer's page runtime: the documents of every browser of the process.
#ifndef CEF_SRC_RENDERER_PAGE_RUNTIME_IMPL_H_
#define CEF_SRC_RENDERER_PAGE_RUNTIME_IMPL_H_

#include <map>
#include <memory>

#include "src/child/page_link.h"
#include "src/renderer/page_browser.h"
#include "src/renderer/page_host.h"

namespace cefengine {

class PageRuntimeImpl : public PageRuntime {
 public:
  explicit PageRuntimeImpl(std::unique_ptr<PageHost> host);
  ~PageRuntimeImpl() override;

  void LoadDocument(CefRefPtr<CefBrowser> browser, const PageDocument& document) override;
  void CloseDocuments(CefRefPtr<CefBrowser> browser) override;

  // Lets the plumbing's frames reach the documents (CefFrame::GetV8Context and
  // ExecuteJavaScript) for as long as this runtime lives.
  void InstallFrameScriptHooks();
  CefRefPtr<CefV8Context> ContextOf(int browser_id);
  void Execute(int browser_id, const std::string& code, const std::string& script_url,
               int start_line);

 private:
  std::unique_ptr<PageHost> host_;
  std::map<int, std::shared_ptr<PageBrowser>> browsers_;
  bool frame_hooks_installed_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_RUNTIME_IMPL_H_
