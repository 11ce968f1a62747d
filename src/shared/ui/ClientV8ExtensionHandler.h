#ifndef SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_
#define SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_

#include <map>
#include <memory>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "shared/ui/JavascriptCallback.h"
#include "shared/ui/JavascriptGameCallbacks.h"
#include "shared/ui/JavascriptReinstanceCallbacks.h"

// The native side of TSLauncher, one per renderer process and shared by all its pages: turns
// the pages' calls into requests to the browser process, keeps the page functions that wait
// for an answer under integer keys, and calls them when the answers come back. Only pages of
// the launcher's own origin are served. Render thread only.
class ClientV8ExtensionHandler : public virtual CefV8Handler {
 public:
  ClientV8ExtensionHandler();
  ~ClientV8ExtensionHandler() override;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  // Drops every page function handed over in |context|.
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context);

  // Whether |message| was a "game_callback".
  bool ExecuteGameCallback(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
  void ExecuteGameLogCallback(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefProcessMessage> message);
  void ExecuteReinstanceCallback(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefProcessMessage> message);
  void ExecuteReadPreferencesCallback(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefProcessMessage> message);
  void ExecuteSystemInfoCallback(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefProcessMessage> message);
  void ExecuteDialogCallback(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
  void ExecuteAnalyticsCallback(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefProcessMessage> message);
  void ExecuteExtractCallback(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefProcessMessage> message);
  void ExecuteFileInfoCallback(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefProcessMessage> message);
  void ExecuteOpenFileCallback(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefProcessMessage> message);

 private:
  // One native function's branch: false when its arguments do not fit (not handled).
  using Branch = bool (ClientV8ExtensionHandler::*)(const std::string& name,
                                                    const CefV8ValueList& arguments,
                                                    CefRefPtr<CefV8Value>& retval,
                                                    CefString& exception);
  struct BranchEntry {
    const char16_t* name;
    Branch branch;
  };
  static const BranchEntry kBranches[];

  struct DialogEntry {
    JavascriptCallback onSuccess;
    JavascriptCallback onCancelled;
  };
  struct AnalyticsEntry {
    JavascriptCallback success;
    JavascriptCallback fail;
  };
  using CallbackMap = std::map<int, JavascriptCallback>;

  bool WritePreferences(const std::string& name, const CefV8ValueList& arguments,
                        CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool ReadPreferences(const std::string& name, const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool StartGame(const std::string& name, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool CreateGameInstance(const std::string& name, const CefV8ValueList& arguments,
                          CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool SetReinstanceCallbacks(const std::string& name, const CefV8ValueList& arguments,
                              CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool SetLogListener(const std::string& name, const CefV8ValueList& arguments,
                      CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool SetClipboard(const std::string& name, const CefV8ValueList& arguments,
                    CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool OpenPath(const std::string& name, const CefV8ValueList& arguments,
                CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool GetFileInfo(const std::string& name, const CefV8ValueList& arguments,
                   CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool GetSystemInfo(const std::string& name, const CefV8ValueList& arguments,
                     CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool OpenFileDialog(const std::string& name, const CefV8ValueList& arguments,
                      CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool OpenLogWindow(const std::string& name, const CefV8ValueList& arguments,
                     CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool SearchPage(const std::string& name, const CefV8ValueList& arguments,
                  CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool LogEvent(const std::string& name, const CefV8ValueList& arguments,
                CefRefPtr<CefV8Value>& retval, CefString& exception);
  // The requests without arguments: stop_search and the analytics switches.
  bool SendBare(const std::string& name, const CefV8ValueList& arguments,
                CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool Sha1(const std::string& name, const CefV8ValueList& arguments,
            CefRefPtr<CefV8Value>& retval, CefString& exception);
  bool ExtractFile(const std::string& name, const CefV8ValueList& arguments,
                   CefRefPtr<CefV8Value>& retval, CefString& exception);

  // Files |callback| under the next value of |counter| in |table| and sends |message| with
  // that value at argument 0 (the rest of its arguments already set from index 1).
  void SendWithToken(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback,
                     CallbackMap& table, int& counter, CefRefPtr<CefProcessMessage> message);
  // Takes the entry a reply's token names out of |table|; unset when there is none.
  static JavascriptCallback TakeEntry(CallbackMap& table, CefRefPtr<CefProcessMessage> message);

  std::map<int, DialogEntry> dialogCallbacks_;
  std::unique_ptr<JavascriptReinstanceCallbacks> reinstanceCallbacks_;
  std::map<int, std::unique_ptr<JavascriptGameCallbacks>> gameCallbacks_;
  CallbackMap logListeners_;
  CallbackMap readPreferencesCallbacks_;
  CallbackMap systemInfoCallbacks_;
  std::map<int, AnalyticsEntry> analyticsCallbacks_;
  CallbackMap extractCallbacks_;
  CallbackMap fileInfoCallbacks_;
  CallbackMap openFileCallbacks_;

  // Request counters, one per kind of request; each moves on only after a send.
  int readPreferencesToken_ = 0;
  int gameCallbackToken_ = 0;
  int openFileToken_ = 0;
  int fileInfoToken_ = 0;
  int systemInfoToken_ = 0;
  int analyticsToken_ = 0;
  int extractToken_ = 0;

  IMPLEMENT_REFCOUNTING(ClientV8ExtensionHandler);
};

#endif  // SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_
