// What the main frame is in both processes: the one frame of its browser, without a name or
// parent, whose editing commands have nothing to act on in a headless page.
#ifndef CEF_SRC_BROWSER_MAIN_FRAME_BASE_H_
#define CEF_SRC_BROWSER_MAIN_FRAME_BASE_H_

#include "include/cef_frame.h"

namespace cefengine {

class MainFrameBase : public CefFrame {
 public:
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void Delete() override {}
  void SelectAll() override {}
  void ViewSource() override {}
  // A headless page has no source or text to hand out: the visitor hears an empty text.
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  bool IsMain() override { return true; }
  bool IsFocused() override { return true; }
  CefString GetName() override { return CefString(); }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }

 protected:
  // The thread on which visitors are told.
  explicit MainFrameBase(CefThreadId visitor_thread) : visitor_thread_(visitor_thread) {}

 private:
  const CefThreadId visitor_thread_;
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_MAIN_FRAME_BASE_H_
