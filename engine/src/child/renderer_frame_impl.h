// The main frame of a browser in its renderer process.
#ifndef CEF_SRC_CHILD_RENDERER_FRAME_IMPL_H_
#define CEF_SRC_CHILD_RENDERER_FRAME_IMPL_H_

#include "src/browser/main_frame_base.h"

namespace cefengine {

class RendererBrowserImpl;

class RendererFrameImpl : public MainFrameBase {
 public:
  // |browser| owns the frame and outlives it.
  explicit RendererFrameImpl(RendererBrowserImpl* browser);

  bool IsValid() override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  int64 GetIdentifier() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;

 private:
  RendererBrowserImpl* const browser_;

  IMPLEMENT_REFCOUNTING(RendererFrameImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_CHILD_RENDERER_FRAME_IMPL_H_
