/*
 * Supplies fixed answers to the browser interface, so a test double only has to write the calls it
 * cares about. Queries return constants, commands have empty bodies and no state is kept between
 * calls. Frame and host lookups give null, so callers must check before using them.
 */
#ifndef TESTS_SUPPORT_GAME_NULLBROWSER_H_
#define TESTS_SUPPORT_GAME_NULLBROWSER_H_

#include <vector>

#include "include/cef_browser.h"

// A window without a page: every operation does nothing. Doubles derive from it and override
// what they observe (SendProcessMessage, usually).
class NullBrowser : public CefBrowser {
 public:
  bool SendProcessMessage(CefProcessId /*target_process*/,
                          CefRefPtr<CefProcessMessage> /*message*/) override {
    // The message is dropped, yet a sender that checks the result carries on as if it had been
    // sent.
    return true;
  }
  // Compares addresses, since GetIdentifier gives 1 for separate instances too.
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return 1; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64 /*identifier*/) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString& /*name*/) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>& /*identifiers*/) override {}
  void GetFrameNames(std::vector<CefString>& /*names*/) override {}

 private:
  IMPLEMENT_REFCOUNTING(NullBrowser);
};

#endif  // TESTS_SUPPORT_GAME_NULLBROWSER_H_
