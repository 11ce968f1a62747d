// Stands in for the renderer's plumbing: serves documents and requests from a table, records
// what the runtime reports, and loads the target of each navigation as the plumbing would.
#ifndef TESTS_ENGINE_RENDERER_PAGE_FAKE_PAGE_HOST_H_
#define TESTS_ENGINE_RENDERER_PAGE_FAKE_PAGE_HOST_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/renderer/page_host.h"
#include "support/renderer/RendererEventLog.h"

using EventLog = RendererEventLog;

class FakePageHost : public cefengine::PageHost {
 public:
  FakePageHost(EventLog* log, CefRefPtr<CefRenderProcessHandler> handler)
      : log_(log), handler_(handler) {}

  // Served by Fetch and by navigations; anything else answers with a failure.
  std::map<std::string, cefengine::PageFetchResult> resources;
  // Origin and URL prefix pairs that may be read across origins.
  std::vector<std::pair<std::string, std::string>> whitelist;
  // Called with each navigation's document; the test loads it into the runtime.
  std::function<void(const cefengine::PageDocument&)> load;

  CefRefPtr<CefRenderProcessHandler> GetHandler() override { return handler_; }
  void Fetch(int browser_id, const std::string& url, const std::string& referrer_url,
             std::function<void(const cefengine::PageFetchResult&)> done) override;
  void Navigate(int browser_id, const std::string& url,
                cefengine::PageNavigationKind kind) override;
  void ConsoleMessage(int browser_id, const std::string& message, const std::string& source,
                      int line) override;
  void TitleChanged(int browser_id, const std::string& title) override;
  void LoadFinished(int browser_id, int http_status) override;
  void OpenPopup(int browser_id, const std::string& target_url,
                 const std::string& target_frame_name) override;
  void CloseBrowser(int browser_id) override;
  bool IsCrossOriginAllowed(const std::string& source_origin,
                            const std::string& target_url) override;

 private:
  EventLog* log_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  // Tasks posted by the host check this: the host may be gone when they run.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

#endif  // TESTS_ENGINE_RENDERER_PAGE_FAKE_PAGE_HOST_H_
