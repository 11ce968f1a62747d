#ifndef SHARED_UI_REQUESTDISPATCHER_H_
#define SHARED_UI_REQUESTDISPATCHER_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_process_message.h"

class AnalyticsRequests;
class FileInfoRequest;
class FileRequests;
class GameInstanceRequests;
class PreferencesRequests;
class SystemInfoRequest;
class WindowRequests;

// The browser process's end of the pages' requests: matches a message's name against the twenty
// requests, in a fixed order, and hands its arguments to the handler of that request family.
//
// These requests start programs and write files, so only the launcher's own pages may make them:
// a request from a window that shows any other page is dropped. A request whose arguments are
// not what its handler reads is dropped too; the renderer passes the page's values through
// unchecked.
class RequestDispatcher {
 public:
  // The address every launcher page starts with, as the engine commits it.
  static constexpr const char LAUNCHER_PAGES[] = "korvan://launcher/";

  struct Handlers {
    std::unique_ptr<WindowRequests> windows;
    std::unique_ptr<GameInstanceRequests> games;
    std::unique_ptr<SystemInfoRequest> systemInfo;
    std::unique_ptr<PreferencesRequests> preferences;
    std::unique_ptr<AnalyticsRequests> analytics;
    std::unique_ptr<FileRequests> files;
    std::unique_ptr<FileInfoRequest> fileInfo;
  };

  explicit RequestDispatcher(Handlers handlers);
  ~RequestDispatcher();

  // The request names, in the order they are compared.
  static std::vector<std::string> RequestNames();

  // UI thread. True when the name is one of the requests, whether it was acted on or dropped;
  // false for any other message.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefProcessMessage> message);

  // Whether |browser|'s main frame shows one of the launcher's pages.
  static bool ShowsLauncherPage(CefRefPtr<CefBrowser> browser);

  const Handlers& GetHandlers() const { return handlers; }

 private:
  struct Request;
  static const std::vector<Request>& Requests();

  bool AcceptsSender(CefRefPtr<CefBrowser> browser, const std::string& request);

  void OpenFileDialog(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void AddGameInstance(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void StartGameInstance(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void RegisterLogListener(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void GetSystemInfo(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void WritePreferences(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void BackupPreferences(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void ReadPreferences(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void ReinstanceGames(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void OpenLogWindow(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void SearchPage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void StopSearch(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void LogAnalyticsEvent(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void StartHeartbeat(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void DisableAnalytics(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void MarkInteractedWith(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void OpenDirectory(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void OpenTextFile(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void ExtractFile(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  void GetFileInfo(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);

  Handlers handlers;
  // Windows whose foreign page was reported already: a page that keeps asking is logged once.
  std::set<int> refusedBrowsers;
};

#endif  // SHARED_UI_REQUESTDISPATCHER_H_
