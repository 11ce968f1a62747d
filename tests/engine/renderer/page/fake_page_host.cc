/*
 * Answers fetches and navigations from the resources table and writes what the page runtime
 * reports to the event log as short prefixed strings. Results go back through tasks posted to the
 * renderer thread, so the runtime sees them after the call has returned.
 */
#include "engine/renderer/page/fake_page_host.h"

#include "include/wrapper/cef_closure_task.h"

// The task owns copies of the callback and the result and does not touch the host.
void FakePageHost::Fetch(int, const std::string& url, const std::string&,
                         std::function<void(const cefengine::PageFetchResult&)> done) {
  log_->Add("fetch:" + url);
  cefengine::PageFetchResult result;
  auto found = resources.find(url);
  if (found != resources.end()) {
    result = found->second;
  } else {
    result.error_code = -6;  // file not found
  }
  CefPostTask(TID_RENDERER, [done, result] { done(result); });
}

// Loads an unknown URL as an empty HTML document, with no error reported.
void FakePageHost::Navigate(int, const std::string& url, cefengine::PageNavigationKind kind) {
  log_->Add("navigate:" + std::to_string(static_cast<int>(kind)) + ":" + url);
  cefengine::PageDocument document;
  document.url = url;
  document.mime_type = "text/html";
  auto found = resources.find(url);
  if (found != resources.end()) document.body = found->second.body;
  // Expires with the host, so a task that runs later skips load instead of using a dead pointer.
  std::weak_ptr<int> alive = alive_;
  CefPostTask(TID_RENDERER, [this, alive, document] {
    if (alive.lock() && load) load(document);
  });
}

void FakePageHost::ConsoleMessage(int, const std::string& message, const std::string& source,
                                  int line) {
  log_->Add("console:" + message);
  log_->Add("console-at:" + source + ":" + std::to_string(line));
}

void FakePageHost::TitleChanged(int, const std::string& title) { log_->Add("title:" + title); }

void FakePageHost::LoadFinished(int, int http_status) {
  log_->Add("finished:" + std::to_string(http_status));
}

void FakePageHost::OpenPopup(int, const std::string& target_url, const std::string& name) {
  log_->Add("popup:" + target_url + ":" + name);
}

void FakePageHost::CloseBrowser(int browser_id) {
  log_->Add("close:" + std::to_string(browser_id));
}

// The origin must match exactly and the target must start with the listed prefix. A target shorter
// than the prefix compares unequal.
bool FakePageHost::IsCrossOriginAllowed(const std::string& source_origin,
                                        const std::string& target_url) {
  for (const auto& entry : whitelist) {
    if (entry.first == source_origin && target_url.compare(0, entry.second.size(), entry.second) == 0) {
      return true;
    }
  }
  return false;
}
