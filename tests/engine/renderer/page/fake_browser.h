// A renderer-side browser with one main frame, enough for the page runtime.
#ifndef TESTS_ENGINE_RENDERER_PAGE_FAKE_BROWSER_H_
#define TESTS_ENGINE_RENDERER_PAGE_FAKE_BROWSER_H_

#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"
#include "src/browser/main_frame_base.h"
#include "support/game/RecordingBrowser.h"

// Declared ahead because the frame points to its browser and the browser creates its frame.
class FakeBrowser;

// A frame whose loading and script calls do nothing, so a test has to drive the page by other
// means.
class FakeFrame : public cefengine::MainFrameBase {
 public:
  // The base is told to work on the renderer thread.
  explicit FakeFrame(FakeBrowser* browser) : MainFrameBase(TID_RENDERER), browser_(browser) {}
  bool IsValid() override { return true; }
  void LoadURL(const CefString&) override {}
  void LoadString(const CefString&, const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  int64 GetIdentifier() override { return 1; }
  CefString GetURL() override { return CefString(); }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }

 private:
  // A plain pointer, since the browser already holds a counted reference to the frame and a second
  // one back would keep both alive forever.
  FakeBrowser* browser_;
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

// A recording browser with an id of its own and a main frame.
class FakeBrowser : public RecordingBrowser {
 public:
  // The frame just stores this pointer, so passing it before construction ends is fine.
  explicit FakeBrowser(int id) : id_(id), frame_(new FakeFrame(this)) {}
  int GetIdentifier() override { return id_; }
  // Compares ids, not objects, so browsers in one test need different ids; null gives false.
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  CefRefPtr<CefFrame> GetMainFrame() override { return frame_; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return frame_; }
  size_t GetFrameCount() override { return 1; }

 private:
  int id_;
  CefRefPtr<FakeFrame> frame_;
};

// Defined down here because the conversion to CefBrowser needs the full FakeBrowser type.
inline CefRefPtr<CefBrowser> FakeFrame::GetBrowser() { return browser_; }

#endif  // TESTS_ENGINE_RENDERER_PAGE_FAKE_BROWSER_H_
