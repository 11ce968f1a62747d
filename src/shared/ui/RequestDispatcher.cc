/*
 * Routes a page's message to the handler object for its kind of request. One static table ties
 * each name to the shape of its arguments and to a small method that unpacks them. A message
 * passes three steps in order: its name is looked up, its sender is checked, and its arguments are
 * checked if the table describes them; only then is the method called. The methods therefore read
 * fixed positions without testing them, and a change to a table row must be matched in its method.
 * The only state that changes between messages is the set of windows already reported in the log.
 */
#include "shared/ui/RequestDispatcher.h"

#include <utility>

#include <boost/optional.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ui/AnalyticsRequests.h"
#include "shared/ui/FileInfoRequest.h"
#include "shared/ui/FileRequests.h"
#include "shared/ui/GameInstanceRequests.h"
#include "shared/ui/PreferencesRequests.h"
#include "shared/ui/RequestArguments.h"
#include "shared/ui/SystemInfoRequest.h"
#include "shared/ui/WindowRequests.h"

namespace {

using Kind = RequestArguments::Kind;

// A foreign address in the log is cut short: it is the page's text, not ours.
constexpr size_t kLoggedUrlLength = 200;

// Text of up to 200 bytes is kept whole; 201 bytes become the first 200 and three dots.
std::string Shortened(std::string text) {
  if (text.size() > kLoggedUrlLength) text = text.substr(0, kLoggedUrlLength) + "...";
  return text;
}

// Expects a list already checked to hold strings only.
std::vector<CefString> Strings(CefRefPtr<CefListValue> list) {
  std::vector<CefString> strings;
  strings.reserve(list->GetSize());
  for (size_t i = 0; i < list->GetSize(); ++i) strings.push_back(list->GetString(i));
  return strings;
}

}  // namespace

// One row of the table. All handling methods share one signature, even those that ignore the
// browser or the arguments, so that a single pointer type fits every row.
struct RequestDispatcher::Request {
  const char* name;
  // None for the requests that read no argument.
  boost::optional<RequestArguments> arguments;
  void (RequestDispatcher::*handle)(CefRefPtr<CefBrowser>, CefRefPtr<CefListValue>);
};

const std::vector<RequestDispatcher::Request>& RequestDispatcher::Requests() {
  using D = RequestDispatcher;
  // Built once, on first use, and shared by the dispatch and by the list of names, so the two
  // cannot drift apart. A new request needs a row here and a method with the common signature.
  static const std::vector<Request> requests = {
      {"open_file_dialog",
       RequestArguments({Kind::Int, Kind::String, Kind::String, Kind::StringList, Kind::Int,
                         Kind::Bool}),
       &D::OpenFileDialog},
      // Checked by its own handler, which answers a malformed one through the callback id.
      {"add_game_instance", boost::none, &D::AddGameInstance},
      {"start_game_instance", RequestArguments({Kind::Int}), &D::StartGameInstance},
      {"register_game_instance_log_listener", RequestArguments({Kind::Int}),
       &D::RegisterLogListener},
      {"get_system_info", RequestArguments({Kind::Int}), &D::GetSystemInfo},
      {"write_preferences", RequestArguments({Kind::String}), &D::WritePreferences},
      {"backup_preferences", RequestArguments({Kind::String}), &D::BackupPreferences},
      {"read_preferences", RequestArguments({Kind::Int}), &D::ReadPreferences},
      {"reinstance_games", boost::none, &D::ReinstanceGames},
      {"open_log_window", RequestArguments({Kind::Int}), &D::OpenLogWindow},
      {"search_page", RequestArguments({Kind::String, Kind::Bool, Kind::Bool, Kind::Bool}),
       &D::SearchPage},
      {"stop_search", boost::none, &D::StopSearch},
      // The properties are never read: an array, or none at all, is as good as an object.
      {"log_analytics_event", RequestArguments({Kind::Int, Kind::String}, {Kind::Any}),
       &D::LogAnalyticsEvent},
      {"start_heartbeat", boost::none, &D::StartHeartbeat},
      {"disable_analytics", boost::none, &D::DisableAnalytics},
      {"mark_interacted_with", boost::none, &D::MarkInteractedWith},
      {"open_directory", RequestArguments({Kind::Int, Kind::String}), &D::OpenDirectory},
      {"open_text_file", RequestArguments({Kind::Int, Kind::String}), &D::OpenTextFile},
      {"extract_file", RequestArguments({Kind::Int, Kind::String, Kind::String}), &D::ExtractFile},
      {"get_file_info", RequestArguments({Kind::Int, Kind::String}), &D::GetFileInfo},
  };
  return requests;
}

RequestDispatcher::RequestDispatcher(Handlers handlers) : handlers(std::move(handlers)) {}

// Defined here because the header only declares the handler classes, and a unique_ptr can delete
// its object only where the class is complete.
RequestDispatcher::~RequestDispatcher() = default;

std::vector<std::string> RequestDispatcher::RequestNames() {
  std::vector<std::string> names;
  for (const Request& request : Requests()) names.push_back(request.name);
  return names;
}

// Searching backwards from position 0 can match only at the very start, so an address that holds
// the prefix further in is refused. The closing slash of the prefix matters too: a longer host
// name that begins with "launcher" does not match. No browser or no main frame counts as a foreign
// page.
bool RequestDispatcher::ShowsLauncherPage(CefRefPtr<CefBrowser> browser) {
  if (!browser) return false;
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) return false;
  return frame->GetURL().ToString().rfind(LAUNCHER_PAGES, 0) == 0;
}

bool RequestDispatcher::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  if (!message) return false;
  const std::string name = message->GetName().ToString();
  for (const Request& request : Requests()) {
    if (name != request.name) continue;
    // The sender comes first, so a foreign page gets neither its arguments examined nor a log line
    // for each bad request.
    if (!AcceptsSender(browser, name)) return true;
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    // Rows without a description go straight to their method, whatever the list holds.
    if (request.arguments) {
      std::string problem = request.arguments->Check(arguments);
      if (!problem.empty()) {
        LOG(WARNING) << "Ignoring " << name << " request: " << problem;
        return true;
      }
    }
    (this->*request.handle)(browser, arguments);
    return true;
  }
  return false;
}

// The page is looked at anew for each request, so a window that returns to a launcher page is
// served again. The set of refused windows decides only whether to log, not whether to accept.
bool RequestDispatcher::AcceptsSender(CefRefPtr<CefBrowser> browser, const std::string& request) {
  if (ShowsLauncherPage(browser)) return true;
  const int id = browser ? browser->GetIdentifier() : 0;
  // The insertion succeeds only the first time for an id, which gives one warning per window for
  // the life of this dispatcher. A missing browser is recorded as window 0.
  if (refusedBrowsers.insert(id).second) {
    CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
    LOG(WARNING) << "Ignoring " << request << " and every further request of window " << id
                 << ": it shows " << Shortened(frame ? frame->GetURL().ToString() : "nothing")
                 << ", not a launcher page";
  }
  return false;
}

void RequestDispatcher::OpenFileDialog(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefListValue> arguments) {
  // The table promises an integer but not its range, so that is tested here. A refused mode is
  // only logged; no reply goes to the page.
  const int mode = arguments->GetInt(0);
  // The engine takes one of its four dialog kinds; any other number is no dialog at all.
  if (mode < FILE_DIALOG_OPEN || mode > FILE_DIALOG_SAVE) {
    LOG(WARNING) << "Ignoring open_file_dialog request: unknown dialog mode " << mode;
    return;
  }
  // The positions follow the table row: the list at 3 was checked to hold strings, which the
  // conversion relies on.
  handlers.windows->OpenFileDialog(browser, mode, arguments->GetString(1), arguments->GetString(2),
                                   Strings(arguments->GetList(3)), arguments->GetInt(4),
                                   arguments->GetBool(5));
}

// The one request without a table description that still reads its arguments. The type test also
// turns away an empty list, and the whole list is then passed on because the handler judges the
// rest.
void RequestDispatcher::AddGameInstance(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefListValue> arguments) {
  // Without its callback id the page could not be told that the request failed.
  if (!arguments || !RequestArguments::IsOfKind(arguments, 0, Kind::Int)) {
    LOG(WARNING) << "Ignoring add_game_instance request: argument 0 is not an integer";
    return;
  }
  handlers.games->AddGameInstance(browser, arguments);
}

// The browser is left out, so the handler is not told which window asked.
void RequestDispatcher::StartGameInstance(CefRefPtr<CefBrowser>,
                                          CefRefPtr<CefListValue> arguments) {
  handlers.games->StartGameInstance(arguments->GetInt(0));
}

void RequestDispatcher::RegisterLogListener(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefListValue> arguments) {
  handlers.games->RegisterLogListener(browser, arguments->GetInt(0));
}

void RequestDispatcher::GetSystemInfo(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefListValue> arguments) {
  handlers.systemInfo->GetSystemInfo(browser, arguments->GetInt(0));
}

// The conversion yields UTF-8, and these are the bytes that end up in the file.
void RequestDispatcher::WritePreferences(CefRefPtr<CefBrowser>,
                                         CefRefPtr<CefListValue> arguments) {
  handlers.preferences->WritePreferences(arguments->GetString(0).ToString());
}

// The backup is whatever text the page sends; it is not copied from the current preferences file.
void RequestDispatcher::BackupPreferences(CefRefPtr<CefBrowser>,
                                          CefRefPtr<CefListValue> arguments) {
  handlers.preferences->BackupPreferences(arguments->GetString(0).ToString());
}

// The integer is the token that comes back in the reply.
void RequestDispatcher::ReadPreferences(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefListValue> arguments) {
  handlers.preferences->ReadPreferences(browser, arguments->GetInt(0));
}

// The list is not looked at, so surplus arguments do no harm to the request.
void RequestDispatcher::ReinstanceGames(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue>) {
  handlers.games->ReinstanceGames(browser);
}

void RequestDispatcher::OpenLogWindow(CefRefPtr<CefBrowser>, CefRefPtr<CefListValue> arguments) {
  handlers.windows->OpenLogWindow(arguments->GetInt(0));
}

// Three booleans in a row are easy to swap unnoticed, since the check sees only their type; keep
// their order equal to the page's.
void RequestDispatcher::SearchPage(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefListValue> arguments) {
  handlers.windows->SearchPage(browser, arguments->GetString(0), arguments->GetBool(1),
                               arguments->GetBool(2), arguments->GetBool(3));
}

void RequestDispatcher::StopSearch(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue>) {
  handlers.windows->StopSearch(browser);
}

// The third argument is optional. With two arguments the handler gets a null pointer; with an
// explicit null from the page it gets a value object of null type, so the two cases differ.
void RequestDispatcher::LogAnalyticsEvent(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefListValue> arguments) {
  CefRefPtr<CefValue> properties = arguments->GetSize() > 2 ? arguments->GetValue(2) : nullptr;
  handlers.analytics->LogAnalyticsEvent(browser, arguments->GetInt(0),
                                        arguments->GetString(1).ToString(), properties);
}

// This and the next two requests carry nothing from the page: being sent by an accepted window is
// all that counts.
void RequestDispatcher::StartHeartbeat(CefRefPtr<CefBrowser>, CefRefPtr<CefListValue>) {
  handlers.analytics->StartHeartbeat();
}

void RequestDispatcher::DisableAnalytics(CefRefPtr<CefBrowser>, CefRefPtr<CefListValue>) {
  handlers.analytics->DisableAnalytics();
}

void RequestDispatcher::MarkInteractedWith(CefRefPtr<CefBrowser>, CefRefPtr<CefListValue>) {
  handlers.analytics->MarkInteractedWith();
}

// The integer and the text pass through as they are; whether the text names a usable folder is not
// examined here.
void RequestDispatcher::OpenDirectory(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefListValue> arguments) {
  handlers.files->OpenDirectory(browser, arguments->GetInt(0), arguments->GetString(1).ToString());
}

void RequestDispatcher::OpenTextFile(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefListValue> arguments) {
  handlers.files->OpenTextFile(browser, arguments->GetInt(0), arguments->GetString(1).ToString());
}

// Both texts are plain strings to the check, so a swapped pair would pass it unnoticed.
void RequestDispatcher::ExtractFile(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefListValue> arguments) {
  handlers.files->ExtractFile(browser, arguments->GetInt(0), arguments->GetString(1).ToString(),
                              arguments->GetString(2).ToString());
}

void RequestDispatcher::GetFileInfo(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefListValue> arguments) {
  handlers.fileInfo->GetFileInfo(browser, arguments->GetInt(0), arguments->GetString(1).ToString());
}
