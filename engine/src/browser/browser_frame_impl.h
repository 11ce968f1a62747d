// The main frame of a browser in the browser process.
#ifndef CEF_SRC_BROWSER_BROWSER_FRAME_IMPL_H_
#define CEF_SRC_BROWSER_BROWSER_FRAME_IMPL_H_

#include <mutex>

#include "src/browser/main_frame_base.h"

namespace cefengine {

class BrowserHostImpl;

class BrowserFrameImpl : public MainFrameBase {
 public:
  explicit BrowserFrameImpl(BrowserHostImpl* browser);

  // The browser closed: the frame stops acting and lets its browser go.
  void Detach();

  bool IsValid() override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  int64 GetIdentifier() override { return identifier_; }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;

 private:
  CefRefPtr<BrowserHostImpl> Browser();

  const int64 identifier_;
  std::mutex lock_;
  CefRefPtr<BrowserHostImpl> browser_;

  IMPLEMENT_REFCOUNTING(BrowserFrameImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_BROWSER_FRAME_IMPL_H_
