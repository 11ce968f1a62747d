/*
 * Adds the TSLauncher object to the pages' script and carries the browser process's replies back
 * to it. A page's call goes through a wrapper in the extension source to a native function, which
 * the engine delivers to the extension handler under the name declared there. Replies come the
 * other way as process messages, which OnProcessMessageReceived matches to a handler method. One
 * ClientV8ExtensionHandler, made in the constructor, serves both directions, so it exists before
 * OnWebKitInitialized registers it.
 */
#include "shared/ui/LauncherAppRenderer.h"

#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_helpers.h"

namespace {

const char kExtensionName[] = "v8/KorvanLauncher";

// Every wrapper hands the native function exactly its own parameters, so a left-out
// argument arrives as undefined and an extra one never arrives.
const char kExtensionSource[] = R"(
var TSLauncher;
if (!TSLauncher) TSLauncher = {};
(function() {
  TSLauncher.writePreferences = function(config) {
    native function WritePreferences(config);
    return WritePreferences(config);
  };
  TSLauncher.readPreferences = function(callback) {
    native function ReadPreferences(callback);
    return ReadPreferences(callback);
  };
  TSLauncher.backupPreferences = function(callback) {
    native function BackupPreferences(callback);
    return BackupPreferences(callback);
  };
  TSLauncher.startGame = function(token) {
    native function StartGame(token);
    return StartGame(token);
  };
  TSLauncher.createGameInstance = function(settings) {
    native function CreateGameInstance(settings);
    return CreateGameInstance(settings);
  };
  TSLauncher.setLogListener = function(id, callback) {
    native function SetLogListener(id, callback);
    return SetLogListener(id, callback);
  };
  TSLauncher.removeLogListener = function(id) {
    native function RemoveLogListener(id);
    return RemoveLogListener(id);
  };
  TSLauncher.getSystemInfo = function(callback) {
    native function GetSystemInfo(callback);
    return GetSystemInfo(callback);
  };
  TSLauncher.setClipboard = function(text) {
    native function SetClipboard(text);
    return SetClipboard(text);
  };
  TSLauncher.openDirectory = function(directory, callback) {
    native function OpenDirectory(directory, callback);
    return OpenDirectory(directory, callback);
  };
  TSLauncher.openFile = function(file, callback) {
    native function OpenFile(file, callback);
    return OpenFile(file, callback);
  };
  TSLauncher.getFileInfo = function(file, callback) {
    native function GetFileInfo(file, callback);
    return GetFileInfo(file, callback);
  };
  TSLauncher.openFileDialog = function(config) {
    native function OpenFileDialog(config);
    return OpenFileDialog(config);
  };
  TSLauncher.openLogWindow = function(token) {
    native function OpenLogWindow(token);
    return OpenLogWindow(token);
  };
  TSLauncher.setReinstanceCallbacks = function(config) {
    native function SetReinstanceCallbacks(config);
    return SetReinstanceCallbacks(config);
  };
  TSLauncher.searchPage = function(str, forward, matchCase, findNext) {
    native function SearchPage();
    return SearchPage(str, forward, matchCase, findNext);
  };
  TSLauncher.stopSearch = function() {
    native function StopSearch();
    return StopSearch();
  };
  TSLauncher.logEvent = function(event, properties, success, fail) {
    native function LogEvent(event, properties, success, fail);
    return LogEvent(event, properties, success, fail);
  };
  TSLauncher.startHeartbeat = function() {
    native function StartHeartbeat();
    return StartHeartbeat();
  };
  TSLauncher.disableAnalytics = function() {
    native function DisableAnalytics();
    return DisableAnalytics();
  };
  TSLauncher.markInteractedWith = function() {
    native function MarkInteractedWith();
    return MarkInteractedWith();
  };
  TSLauncher.sha1 = function(input) {
    native function SHA1(input);
    return SHA1(input);
  };
  TSLauncher.extractFile = function(url, path, callback) {
    native function ExtractFile(url, path, callback);
    return ExtractFile(url, path, callback);
  };
})();
)";

// A reply method of the extension handler for one message name.
using ReplyMethod = void (ClientV8ExtensionHandler::*)(CefRefPtr<CefBrowser>,
                                                       CefRefPtr<CefProcessMessage>);
// Pairs a message name with a member function pointer. An entry must have exactly the ReplyMethod
// signature, so a method that returns a result, as ExecuteGameCallback does, does not fit.
struct ReplyRoute {
  const char* name;
  ReplyMethod method;
};

// The names are distinct, so the order of the rows does not change which method runs. Another
// reply of this shape needs a row here to be routed.
const ReplyRoute kRepliesAfterGameCallback[] = {
    {"game_instance_log", &ClientV8ExtensionHandler::ExecuteGameLogCallback},
    {"reinstance_callback", &ClientV8ExtensionHandler::ExecuteReinstanceCallback},
    {"read_preferences_callback", &ClientV8ExtensionHandler::ExecuteReadPreferencesCallback},
    {"system_info_callback", &ClientV8ExtensionHandler::ExecuteSystemInfoCallback},
    {"analytics_callback", &ClientV8ExtensionHandler::ExecuteAnalyticsCallback},
    {"extract_file_callback", &ClientV8ExtensionHandler::ExecuteExtractCallback},
    {"file_info_callback", &ClientV8ExtensionHandler::ExecuteFileInfoCallback},
    {"open_file_callback", &ClientV8ExtensionHandler::ExecuteOpenFileCallback},
};

}  // namespace

LauncherAppRenderer::LauncherAppRenderer() : extensionHandler_(new ClientV8ExtensionHandler()) {}

LauncherAppRenderer::~LauncherAppRenderer() = default;

// One object plays both roles; without this override the engine would find no render process
// handler and would call none of the methods below.
CefRefPtr<CefRenderProcessHandler> LauncherAppRenderer::GetRenderProcessHandler() {
  return this;
}

// The engine calls this before any page script runs, which is when extensions have to be
// registered.
void LauncherAppRenderer::OnWebKitInitialized() {
  CEF_REQUIRE_RENDERER_THREAD();
  if (CefRegisterExtension(kExtensionName, kExtensionSource, extensionHandler_.get())) {
    LOG(INFO) << "Javascript bridge extended.";
  } else {
    // FATAL ends the process after logging, so a renderer without TSLauncher does not go on to
    // show pages.
    LOG(FATAL) << "Couldn't extend javascript bridge!";
  }
}

bool LauncherAppRenderer::OnBeforeNavigation(CefRefPtr<CefBrowser> /*browser*/,
                                             CefRefPtr<CefFrame> /*frame*/,
                                             CefRefPtr<CefRequest> /*request*/,
                                             NavigationType navigation_type,
                                             bool /*is_redirect*/) {
  // True cancels the navigation, so back and forward steps are stopped while links, reloads and
  // form posts go ahead.
  return navigation_type == NAVIGATION_BACK_FORWARD;
}

// The result tells the engine whether the message was handled. A file_info_callback, for example,
// is not the dialog reply; if ExecuteGameCallback declines it, the seventh row of the table
// matches and the result is true.
bool LauncherAppRenderer::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                   CefProcessId /*source_process*/,
                                                   CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  const std::string name = message->GetName().ToString();
  if (name == "open_file_dialog_callback") {
    extensionHandler_->ExecuteDialogCallback(browser, message);
    return true;
  }
  // There is no name test here: the method's own result says whether it took the message. It runs
  // before the table, so a message it takes never reaches a row.
  if (extensionHandler_->ExecuteGameCallback(browser, message)) return true;
  for (const ReplyRoute& route : kRepliesAfterGameCallback) {
    if (name == route.name) {
      (extensionHandler_.get()->*route.method)(browser, message);
      return true;
    }
  }
  return false;
}

// Comes just before the engine releases the context, the last chance to compare stored functions
// with it and drop them.
void LauncherAppRenderer::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  extensionHandler_->OnContextReleased(browser, frame, context);
}
