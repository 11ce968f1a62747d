// What a browser is in both processes: one main frame whose identifier is the browser's, the
// same number in the browser process and in the renderer.
#ifndef CEF_SRC_BROWSER_SINGLE_FRAME_BROWSER_H_
#define CEF_SRC_BROWSER_SINGLE_FRAME_BROWSER_H_

#include <vector>

#include "include/cef_browser.h"

namespace cefengine {

class SingleFrameBrowser : public CefBrowser {
 public:
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return 1; }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

 protected:
  explicit SingleFrameBrowser(int identifier) : identifier_(identifier) {}
  // Called once by the constructor of the derived class.
  void SetMainFrame(CefRefPtr<CefFrame> frame) { main_frame_ = frame; }

 private:
  const int identifier_;
  CefRefPtr<CefFrame> main_frame_;
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_SINGLE_FRAME_BROWSER_H_
