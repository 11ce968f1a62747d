/*
 * Routes calls about a browser to that browser's PageBrowser, found by identifier in one map. A
 * load creates the record on first use and a close removes it. In between, the frames' script
 * calls come in through the installed hooks and go to the document the record holds at that
 * moment.
 */
#include "src/renderer/page_runtime_impl.h"

#include "include/wrapper/cef_helpers.h"
#include "src/child/frame_script_hooks.h"

namespace cefengine {

PageRuntimeImpl::PageRuntimeImpl(std::unique_ptr<PageHost> host) : host_(std::move(host)) {}

// The frames keep reaching the documents while these are released.
PageRuntimeImpl::~PageRuntimeImpl() {
  for (auto& entry : browsers_) entry.second->Close();
  // The hooks capture a raw this, so they are replaced by empty ones before the object is gone,
  // but only if this runtime installed them.
  if (frame_hooks_installed_) SetFrameScriptHooks(FrameScriptHooks());
}

void PageRuntimeImpl::LoadDocument(CefRefPtr<CefBrowser> browser, const PageDocument& document) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!browser) return;
  std::shared_ptr<PageBrowser>& page = browsers_[browser->GetIdentifier()];
  // The lookup above inserts an empty entry for a new identifier, which is filled here; a later
  // load in the same browser reuses the record.
  if (!page) page = std::make_shared<PageBrowser>(host_.get(), browser);
  // The record stays held while its document runs: a script may close the browser.
  std::shared_ptr<PageBrowser> keep = page;
  keep->Load(document);
}

void PageRuntimeImpl::CloseDocuments(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!browser) return;
  auto found = browsers_.find(browser->GetIdentifier());
  if (found == browsers_.end()) return;
  std::shared_ptr<PageBrowser> page = found->second;
  // Erased before Close, so that a lookup by identifier during the close finds nothing; the local
  // pointer keeps the record alive until Close returns.
  browsers_.erase(found);
  page->Close();
}

void PageRuntimeImpl::InstallFrameScriptHooks() {
  FrameScriptHooks hooks;
  hooks.context_of = [this](int browser_id) { return ContextOf(browser_id); };
  hooks.execute = [this](int browser_id, const std::string& code, const std::string& script_url,
                         int start_line) { Execute(browser_id, code, script_url, start_line); };
  SetFrameScriptHooks(std::move(hooks));
  frame_hooks_installed_ = true;
}

CefRefPtr<CefV8Context> PageRuntimeImpl::ContextOf(int browser_id) {
  CEF_REQUIRE_RENDERER_THREAD();
  auto found = browsers_.find(browser_id);
  // A browser can have a record but no document, so both cases give null.
  if (found == browsers_.end() || !found->second->document()) return nullptr;
  return found->second->document()->GetContext();
}

void PageRuntimeImpl::Execute(int browser_id, const std::string& code,
                              const std::string& script_url, int start_line) {
  CEF_REQUIRE_RENDERER_THREAD();
  auto found = browsers_.find(browser_id);
  if (found == browsers_.end()) return;
  // The document stays held while its code runs, even if the code navigates or closes.
  std::shared_ptr<PageContext> document = found->second->document();
  if (document) document->ExecuteScript(code, script_url, start_line);
}

}  // namespace cefengine
