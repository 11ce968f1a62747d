/*
 * Gives the launcher's pages their native functions in the renderer process. Execute finds the
 * called function in a table and runs its branch, which checks the arguments, files any page
 * callback under a token, a game's id or the window's identifier, and sends a message to the
 * browser process; SetClipboard and SHA1 answer on the spot instead. Replies come back through the
 * other Execute methods, which find the entry again and call the page's function.
 * OnContextReleased drops the entries of a page that goes away, so a late reply finds nothing. The
 * entry points require the renderer thread, so the tables need no lock.
 */
#include "shared/ui/ClientV8ExtensionHandler.h"

#include <initializer_list>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/GameCallbacks.h"
#include "shared/io/SHA1.h"
#include "shared/ui/LogEntryArray.h"
#include "shared/ui/SystemUtils.h"

namespace {

// Only the launcher's own pages may reach the browser host through the bridge.
const char16_t kLauncherOrigin[] = u"korvan://launcher/";

const char kOpenPathError[] = "Invalid arguments to OpenFile or OpenDirectory.";
const char kEmptySearchError[] = "Search string cannot be empty.";
const char kDialogConfigError[] = "Invalid config provided to openFileDialog(); ";

// The argument kinds a branch can ask for. kFunctionOrNull is for a callback the page may decline
// by passing null, though the argument itself must be there.
enum class Kind { kString, kInt, kBool, kObject, kFunction, kFunctionOrNull };

// A missing value is of no kind, so callers can pass on what Property returned without a check of
// their own.
bool IsKind(CefRefPtr<CefV8Value> value, Kind kind) {
  if (!value) return false;
  switch (kind) {
    case Kind::kString: return value->IsString();
    case Kind::kInt: return value->IsInt();
    case Kind::kBool: return value->IsBool();
    case Kind::kObject: return value->IsObject();
    case Kind::kFunction: return value->IsFunction();
    case Kind::kFunctionOrNull: return value->IsFunction() || value->IsNull();
  }
  return false;
}

// Exactly as many arguments as |kinds|, each of its kind.
bool Matches(const CefV8ValueList& arguments, std::initializer_list<Kind> kinds) {
  // The counts are compared first, so the index below cannot run past the arguments. With {kInt,
  // kFunction}, the call (5, f) matches, while (5) and (5, null) do not.
  if (arguments.size() != kinds.size()) return false;
  size_t index = 0;
  for (Kind kind : kinds) {
    if (!IsKind(arguments[index++], kind)) return false;
  }
  return true;
}

// True when the calling frame's address starts with the launcher origin. The slash at the end of
// that constant matters: without it, a host whose name merely begins with "launcher" would match
// too. A context without a frame is refused.
bool IsLauncherPage(CefRefPtr<CefV8Context> context) {
  if (!context) return false;
  CefRefPtr<CefFrame> frame = context->GetFrame();
  if (!frame) return false;
  return frame->GetURL().str().rfind(kLauncherOrigin, 0) == 0;
}

// Without a browser the message is dropped silently, and a callback filed for it stays until its
// context is released.
void SendToBrowser(CefRefPtr<CefV8Context> context, CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  if (browser) browser->SendProcessMessage(PID_BROWSER, message);
}

CefRefPtr<CefProcessMessage> MessageWithString(const char* name, const CefString& text) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  message->GetArgumentList()->SetString(0, text);
  return message;
}

CefRefPtr<CefProcessMessage> MessageWithInt(const char* name, int value) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  message->GetArgumentList()->SetInt(0, value);
  return message;
}

// A property of a page object; the engine may give no value object at all.
CefRefPtr<CefV8Value> Property(CefRefPtr<CefV8Value> object, const char* key) {
  return object->GetValue(key);
}

CefRefPtr<CefValue> ConvertedProperty(CefRefPtr<CefV8Value> object, const char* key) {
  return ConvertV8ValueToValue(Property(object, key));
}

// A list argument of a reply: data that is missing or of another type counts as empty.
CefRefPtr<CefListValue> ListArgument(CefRefPtr<CefListValue> arguments, size_t index) {
  if (arguments->GetType(index) == VTYPE_LIST) return arguments->GetList(index);
  return CefListValue::Create();
}

// One choice for the "mode" setting: the page's word, the engine's dialog type, and the flag sent
// along as the last argument of the request.
struct DialogMode {
  const char* word;
  int mode;
  bool readContents;
};

// open_file and read_file use the same dialog and differ only in the flag. The first row is also
// the default when the page names no mode.
const DialogMode kDialogModes[] = {
    {"open_file", FILE_DIALOG_OPEN, false},
    {"read_file", FILE_DIALOG_OPEN, true},
    {"open_multiple_files", FILE_DIALOG_OPEN_MULTIPLE, false},
    {"open_folder", FILE_DIALOG_OPEN_FOLDER, false},
    {"save_file", FILE_DIALOG_SAVE, false},
};

// The page's file dialog configuration, checked in the order the pages are told about.
struct DialogRequest {
  DialogMode mode = kDialogModes[0];
  CefRefPtr<CefV8Value> onSuccess;
  CefRefPtr<CefV8Value> onCancelled;
  CefString title;
  CefString path;
  CefRefPtr<CefListValue> filters = CefListValue::Create();
  int selectedFilter = 0;

  // Empty when the configuration is good, else the reason the page is given.
  std::string Read(CefRefPtr<CefV8Value> config) {
    // An absent optional setting keeps its default, while one that is present must be valid. The
    // first fault found ends the reading, so later fields are left unread and the caller must not
    // use the request.
    if (config->HasValue("mode") && !ReadMode(Property(config, "mode"))) return "Invalid mode.";
    onSuccess = Property(config, "onSuccess");
    if (!config->HasValue("onSuccess") || !IsKind(onSuccess, Kind::kFunction)) {
      return "Missing or invalid onSuccess callback.";
    }
    if (config->HasValue("onCancelled")) {
      onCancelled = Property(config, "onCancelled");
      if (!IsKind(onCancelled, Kind::kFunction)) return "Invalid onCancelled callback.";
    }
    if (!ReadString(config, "title", title)) return "Invalid title.";
    if (!ReadString(config, "path", path)) return "Invalid path.";
    if (config->HasValue("filters")) {
      std::string error = ReadFilters(Property(config, "filters"));
      if (!error.empty()) return error;
    }
    if (config->HasValue("selectedFilter")) {
      CefRefPtr<CefV8Value> selected = Property(config, "selectedFilter");
      if (!IsKind(selected, Kind::kInt)) return "Invalid selectedFilter.";
      selectedFilter = selected->GetIntValue();
    }
    return std::string();
  }

 private:
  // Takes over the whole table row, so the dialog type and its flag stay together. Matching is
  // exact: "Open_File" is not found, and an unknown word fails and leaves the mode as it was.
  bool ReadMode(CefRefPtr<CefV8Value> value) {
    if (!IsKind(value, Kind::kString)) return false;
    const std::string word = value->GetStringValue().ToString();
    for (const DialogMode& candidate : kDialogModes) {
      if (word == candidate.word) {
        mode = candidate;
        return true;
      }
    }
    return false;
  }

  // An absent key is a success that leaves |text| untouched; only a value that is present and not
  // a string fails.
  static bool ReadString(CefRefPtr<CefV8Value> config, const char* key, CefString& text) {
    if (!config->HasValue(key)) return true;
    CefRefPtr<CefV8Value> value = Property(config, key);
    if (!IsKind(value, Kind::kString)) return false;
    text = value->GetStringValue();
    return true;
  }

  // Copies the filters in order and names the first bad index: [".png", 5] gives "Invalid
  // filters[1]." An empty array is valid and leaves the list empty.
  std::string ReadFilters(CefRefPtr<CefV8Value> value) {
    if (!value || !value->IsArray()) return "Invalid filters.";
    const int length = value->GetArrayLength();
    for (int i = 0; i < length; ++i) {
      CefRefPtr<CefV8Value> filter = value->GetValue(i);
      if (!IsKind(filter, Kind::kString)) return "Invalid filters[" + std::to_string(i) + "].";
      filters->SetString(i, filter->GetStringValue());
    }
    return std::string();
  }
};

}  // namespace

// Maps each function name to its branch; the names are UTF-16 so that they compare directly with
// the engine's string. Several names share a branch, which then tells them apart by the name it is
// passed, as WritePreferences, OpenPath and SendBare do.
const ClientV8ExtensionHandler::BranchEntry ClientV8ExtensionHandler::kBranches[] = {
    {u"WritePreferences", &ClientV8ExtensionHandler::WritePreferences},
    {u"BackupPreferences", &ClientV8ExtensionHandler::WritePreferences},
    {u"ReadPreferences", &ClientV8ExtensionHandler::ReadPreferences},
    {u"StartGame", &ClientV8ExtensionHandler::StartGame},
    {u"CreateGameInstance", &ClientV8ExtensionHandler::CreateGameInstance},
    {u"SetReinstanceCallbacks", &ClientV8ExtensionHandler::SetReinstanceCallbacks},
    {u"SetLogListener", &ClientV8ExtensionHandler::SetLogListener},
    {u"SetClipboard", &ClientV8ExtensionHandler::SetClipboard},
    {u"OpenDirectory", &ClientV8ExtensionHandler::OpenPath},
    {u"OpenFile", &ClientV8ExtensionHandler::OpenPath},
    {u"GetFileInfo", &ClientV8ExtensionHandler::GetFileInfo},
    {u"GetSystemInfo", &ClientV8ExtensionHandler::GetSystemInfo},
    {u"OpenFileDialog", &ClientV8ExtensionHandler::OpenFileDialog},
    {u"OpenLogWindow", &ClientV8ExtensionHandler::OpenLogWindow},
    {u"SearchPage", &ClientV8ExtensionHandler::SearchPage},
    {u"StopSearch", &ClientV8ExtensionHandler::SendBare},
    {u"LogEvent", &ClientV8ExtensionHandler::LogEvent},
    {u"StartHeartbeat", &ClientV8ExtensionHandler::SendBare},
    {u"MarkInteractedWith", &ClientV8ExtensionHandler::SendBare},
    {u"DisableAnalytics", &ClientV8ExtensionHandler::SendBare},
    {u"SHA1", &ClientV8ExtensionHandler::Sha1},
    {u"ExtractFile", &ClientV8ExtensionHandler::ExtractFile},
};

ClientV8ExtensionHandler::ClientV8ExtensionHandler() = default;

ClientV8ExtensionHandler::~ClientV8ExtensionHandler() = default;

// False leaves the call unhandled: the page is not the launcher's, the name is unknown or a branch
// rejected its arguments. True means handled, with an optional result in |retval| or an error for
// the page in |exception|.
bool ClientV8ExtensionHandler::Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
                                       const CefV8ValueList& arguments,
                                       CefRefPtr<CefV8Value>& retval, CefString& exception) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (!IsLauncherPage(CefV8Context::GetCurrentContext())) return false;
  for (const BranchEntry& entry : kBranches) {
    if (name.str() == entry.name) {
      return (this->*entry.branch)(name.ToString(), arguments, retval, exception);
    }
  }
  return false;
}

// Files the callback under the current counter, writes that number to argument 0 and only then
// sends, so the entry exists before a reply can come. With the counter at 4, entry and message get
// 4 and the next request gets 5. Callers put their own arguments at index 1 and up, since index 0
// is overwritten here. Each table is used with its own counter, so equal tokens in two tables do
// not clash.
void ClientV8ExtensionHandler::SendWithToken(CefRefPtr<CefV8Context> context,
                                             CefRefPtr<CefV8Value> callback, CallbackMap& table,
                                             int& counter, CefRefPtr<CefProcessMessage> message) {
  table[counter] = JavascriptCallback(context, callback);
  message->GetArgumentList()->SetInt(0, counter);
  SendToBrowser(context, message);
  ++counter;
}

// Serves both WritePreferences and BackupPreferences, which take one string and differ only in the
// message sent. No callback is taken, so nothing is filed.
bool ClientV8ExtensionHandler::WritePreferences(const std::string& name,
                                                const CefV8ValueList& arguments,
                                                CefRefPtr<CefV8Value>& /*retval*/,
                                                CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kString})) return false;
  const char* message = name == "WritePreferences" ? "write_preferences" : "backup_preferences";
  SendToBrowser(CefV8Context::GetCurrentContext(),
                MessageWithString(message, arguments[0]->GetStringValue()));
  return true;
}

bool ClientV8ExtensionHandler::ReadPreferences(const std::string& /*name*/,
                                               const CefV8ValueList& arguments,
                                               CefRefPtr<CefV8Value>& /*retval*/,
                                               CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kFunction})) return false;
  SendWithToken(CefV8Context::GetCurrentContext(), arguments[0], readPreferencesCallbacks_,
                readPreferencesToken_, CefProcessMessage::Create("read_preferences"));
  return true;
}

bool ClientV8ExtensionHandler::StartGame(const std::string& /*name*/,
                                         const CefV8ValueList& arguments,
                                         CefRefPtr<CefV8Value>& /*retval*/,
                                         CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kInt})) return false;
  SendToBrowser(CefV8Context::GetCurrentContext(),
                MessageWithInt("start_game_instance", arguments[0]->GetIntValue()));
  return true;
}

// Files the page's six game callbacks under a token and describes the game in a list of twelve
// arguments. Positions 0 to 11 are an agreement with the reader in the browser process, so moving
// one here means moving it there too.
bool ClientV8ExtensionHandler::CreateGameInstance(const std::string& /*name*/,
                                                  const CefV8ValueList& arguments,
                                                  CefRefPtr<CefV8Value>& /*retval*/,
                                                  CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kObject})) return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefV8Value> settings = arguments[0];
  // Filed before the message goes out and kept after a callback has run, because one game can
  // report more than once; ExecuteGameCallback does not remove the entry.
  gameCallbacks_[gameCallbackToken_] = std::make_unique<JavascriptGameCallbacks>(
      context, Property(settings, "onFailed"), Property(settings, "onReadyToStart"),
      Property(settings, "onProgress"), Property(settings, "onPlaying"),
      Property(settings, "onFinished"), Property(settings, "onCrashed"));

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("add_game_instance");
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, gameCallbackToken_);
  list->SetValue(1, ConvertedProperty(settings, "configuration"));
  list->SetValue(2, ConvertedProperty(settings, "installs"));
  list->SetValue(3, ConvertedProperty(settings, "version"));
  list->SetValue(4, ConvertedProperty(settings, "parsedLibraries"));
  list->SetValue(5, ConvertedProperty(settings, "gameCommandLine"));
  list->SetValue(6, ConvertedProperty(settings, "javaCommandLine"));
  CefRefPtr<CefV8Value> interval = Property(settings, "progressInterval");
  list->SetInt(7, interval ? interval->GetIntValue() : 0);
  CefRefPtr<CefV8Value> reopen = Property(settings, "reopenAfterClose");
  list->SetBool(8, reopen ? reopen->GetBoolValue() : false);
  CefRefPtr<CefV8Value> type = settings->HasValue("type") ? Property(settings, "type") : nullptr;
  // Only the exact string "server" sets this; a missing type, a value that is no string or another
  // word gives false.
  list->SetBool(9, type && type->IsString() && type->GetStringValue().ToString() == "server");
  // A page without a tag still fills position 10, with null, so argumentSubstitutions stays at 11.
  if (settings->HasValue("tag")) {
    list->SetValue(10, ConvertedProperty(settings, "tag"));
  } else {
    list->SetNull(10);
  }
  list->SetValue(11, ConvertedProperty(settings, "argumentSubstitutions"));
  SendToBrowser(context, message);
  ++gameCallbackToken_;
  return true;
}

// There is one set of callbacks, not a table: a later call replaces the earlier set, even one from
// another page in this process. It is stored before the request goes out, so it is in place for
// the first reply.
bool ClientV8ExtensionHandler::SetReinstanceCallbacks(const std::string& /*name*/,
                                                      const CefV8ValueList& arguments,
                                                      CefRefPtr<CefV8Value>& /*retval*/,
                                                      CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kObject})) return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefV8Value> config = arguments[0];
  reinstanceCallbacks_ = std::make_unique<JavascriptReinstanceCallbacks>(
      context, Property(config, "onCrashed"), Property(config, "onFinished"),
      Property(config, "onReinstanced"));
  SendToBrowser(context, CefProcessMessage::Create("reinstance_games"));
  return true;
}

// The listener is filed under the id the page gave, not under a fresh token, so a second listener
// for the same id replaces the first. The entry serves message after message and goes when it is
// replaced or its page is released.
bool ClientV8ExtensionHandler::SetLogListener(const std::string& /*name*/,
                                              const CefV8ValueList& arguments,
                                              CefRefPtr<CefV8Value>& /*retval*/,
                                              CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kInt, Kind::kFunction})) return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  const int id = arguments[0]->GetIntValue();
  logListeners_[id] = JavascriptCallback(context, arguments[1]);
  SendToBrowser(context, MessageWithInt("register_game_instance_log_listener", id));
  return true;
}

// Runs in the renderer without a message; the page gets the success flag as the return value.
bool ClientV8ExtensionHandler::SetClipboard(const std::string& /*name*/,
                                            const CefV8ValueList& arguments,
                                            CefRefPtr<CefV8Value>& retval,
                                            CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kString})) return false;
  retval = CefV8Value::CreateBool(SetClipboardText(arguments[0]->GetStringValue()));
  return true;
}

// Wrong arguments raise an exception here, which needs true as the result: the engine looks at
// |exception| only for a handled call.
bool ClientV8ExtensionHandler::OpenPath(const std::string& name,
                                        const CefV8ValueList& arguments,
                                        CefRefPtr<CefV8Value>& /*retval*/,
                                        CefString& exception) {
  if (!Matches(arguments, {Kind::kString, Kind::kFunction})) {
    exception = kOpenPathError;
    return true;
  }
  const char* request = name == "OpenDirectory" ? "open_directory" : "open_text_file";
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(request);
  // Index 0 is left for the token that SendWithToken writes.
  message->GetArgumentList()->SetString(1, arguments[0]->GetStringValue());
  SendWithToken(CefV8Context::GetCurrentContext(), arguments[1], openFileCallbacks_,
                openFileToken_, message);
  return true;
}

bool ClientV8ExtensionHandler::GetFileInfo(const std::string& /*name*/,
                                           const CefV8ValueList& arguments,
                                           CefRefPtr<CefV8Value>& /*retval*/,
                                           CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kString, Kind::kFunction})) return false;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("get_file_info");
  message->GetArgumentList()->SetString(1, arguments[0]->GetStringValue());
  SendWithToken(CefV8Context::GetCurrentContext(), arguments[1], fileInfoCallbacks_,
                fileInfoToken_, message);
  return true;
}

bool ClientV8ExtensionHandler::GetSystemInfo(const std::string& /*name*/,
                                             const CefV8ValueList& arguments,
                                             CefRefPtr<CefV8Value>& /*retval*/,
                                             CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kFunction})) return false;
  SendWithToken(CefV8Context::GetCurrentContext(), arguments[0], systemInfoCallbacks_,
                systemInfoToken_, CefProcessMessage::Create("get_system_info"));
  return true;
}

// Reads the whole configuration before anything is filed or sent, so a faulty one leads to the
// exception and nothing else. The callbacks are filed under the window's identifier and no token
// is sent, because the reply is matched by the window it arrives in.
bool ClientV8ExtensionHandler::OpenFileDialog(const std::string& /*name*/,
                                              const CefV8ValueList& arguments,
                                              CefRefPtr<CefV8Value>& /*retval*/,
                                              CefString& exception) {
  if (!Matches(arguments, {Kind::kObject})) return false;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  DialogRequest request;
  const std::string error = request.Read(arguments[0]);
  if (!error.empty()) {
    exception = kDialogConfigError + error;
    return true;
  }
  if (browser) {
    // A window has one pending dialog entry; a second call before the reply keeps the first.
    dialogCallbacks_.emplace(browser->GetIdentifier(),
                             DialogEntry{JavascriptCallback(context, request.onSuccess),
                                         JavascriptCallback(context, request.onCancelled)});
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("open_file_dialog");
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, request.mode.mode);
  list->SetString(1, request.title);
  list->SetString(2, request.path);
  list->SetList(3, request.filters);
  list->SetInt(4, request.selectedFilter);
  list->SetBool(5, request.mode.readContents);
  SendToBrowser(context, message);
  return true;
}

bool ClientV8ExtensionHandler::OpenLogWindow(const std::string& /*name*/,
                                             const CefV8ValueList& arguments,
                                             CefRefPtr<CefV8Value>& /*retval*/,
                                             CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kInt})) return false;
  SendToBrowser(CefV8Context::GetCurrentContext(),
                MessageWithInt("open_log_window", arguments[0]->GetIntValue()));
  return true;
}

// An empty text is refused with an exception; the three flags are passed on in the page's order
// without being interpreted.
bool ClientV8ExtensionHandler::SearchPage(const std::string& /*name*/,
                                          const CefV8ValueList& arguments,
                                          CefRefPtr<CefV8Value>& /*retval*/,
                                          CefString& exception) {
  if (!Matches(arguments, {Kind::kString, Kind::kBool, Kind::kBool, Kind::kBool})) return false;
  const CefString text = arguments[0]->GetStringValue();
  if (text.empty()) {
    exception = kEmptySearchError;
    return true;
  }
  CefRefPtr<CefProcessMessage> message = MessageWithString("search_page", text);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetBool(1, arguments[1]->GetBoolValue());
  list->SetBool(2, arguments[2]->GetBoolValue());
  list->SetBool(3, arguments[3]->GetBoolValue());
  SendToBrowser(CefV8Context::GetCurrentContext(), message);
  return true;
}

// Files the success and failure callbacks as a pair under one token, since the reply calls one or
// the other. Either may be null, but all four arguments must be there.
bool ClientV8ExtensionHandler::LogEvent(const std::string& /*name*/,
                                        const CefV8ValueList& arguments,
                                        CefRefPtr<CefV8Value>& /*retval*/,
                                        CefString& /*exception*/) {
  if (!Matches(arguments,
               {Kind::kString, Kind::kObject, Kind::kFunctionOrNull, Kind::kFunctionOrNull})) {
    return false;
  }
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  analyticsCallbacks_[analyticsToken_] = AnalyticsEntry{JavascriptCallback(context, arguments[2]),
                                                        JavascriptCallback(context, arguments[3])};
  CefRefPtr<CefProcessMessage> message = MessageWithInt("log_analytics_event", analyticsToken_);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetString(1, arguments[0]->GetStringValue());
  list->SetValue(2, ConvertV8ValueToValue(arguments[1]));
  SendToBrowser(context, message);
  ++analyticsToken_;
  return true;
}

bool ClientV8ExtensionHandler::SendBare(const std::string& name,
                                        const CefV8ValueList& arguments,
                                        CefRefPtr<CefV8Value>& /*retval*/,
                                        CefString& /*exception*/) {
  if (!arguments.empty()) return false;
  // The last case has no test of its own: it serves DisableAnalytics, and it would also catch a
  // name added to the table for this branch without a case here. Such a name would switch
  // analytics off.
  const char* request = name == "StopSearch"           ? "stop_search"
                        : name == "StartHeartbeat"     ? "start_heartbeat"
                        : name == "MarkInteractedWith" ? "mark_interacted_with"
                                                       : "disable_analytics";
  SendToBrowser(CefV8Context::GetCurrentContext(), CefProcessMessage::Create(request));
  return true;
}

// The text is passed on as UTF-8, so characters outside ASCII are hashed by their UTF-8 bytes. The
// digest is returned at once, without a message to the browser process.
bool ClientV8ExtensionHandler::Sha1(const std::string& /*name*/,
                                    const CefV8ValueList& arguments,
                                    CefRefPtr<CefV8Value>& retval, CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kString})) return false;
  retval = CefV8Value::CreateString(SHA1::from_string(arguments[0]->GetStringValue().ToString()));
  return true;
}

bool ClientV8ExtensionHandler::ExtractFile(const std::string& /*name*/,
                                           const CefV8ValueList& arguments,
                                           CefRefPtr<CefV8Value>& /*retval*/,
                                           CefString& /*exception*/) {
  if (!Matches(arguments, {Kind::kString, Kind::kString, Kind::kFunction})) return false;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("extract_file");
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetString(1, arguments[0]->GetStringValue());
  list->SetString(2, arguments[1]->GetStringValue());
  SendWithToken(CefV8Context::GetCurrentContext(), arguments[2], extractCallbacks_,
                extractToken_, message);
  return true;
}

// Goes through the callback tables and removes what belongs to the released context, whose
// functions must not be called any more; a new table needs its own pass here. The loops take the
// next position from erase, as an erased iterator cannot be advanced. For the dialog and analytics
// pairs one callback is tested, which is enough because both were made with the same context.
void ClientV8ExtensionHandler::OnContextReleased(CefRefPtr<CefBrowser> /*browser*/,
                                                 CefRefPtr<CefFrame> /*frame*/,
                                                 CefRefPtr<CefV8Context> context) {
  CEF_REQUIRE_RENDERER_THREAD();
  for (auto it = dialogCallbacks_.begin(); it != dialogCallbacks_.end();) {
    it = it->second.onSuccess.BelongsTo(context) ? dialogCallbacks_.erase(it) : std::next(it);
  }
  for (auto it = gameCallbacks_.begin(); it != gameCallbacks_.end();) {
    // RemoveContext returns true when the entry is to stay, the reverse of BelongsTo, so the two
    // outcomes are swapped here.
    it = it->second->RemoveContext(context) ? std::next(it) : gameCallbacks_.erase(it);
  }
  auto releaseFrom = [&context](CallbackMap& table) {
    for (auto it = table.begin(); it != table.end();) {
      it = it->second.BelongsTo(context) ? table.erase(it) : std::next(it);
    }
  };
  releaseFrom(logListeners_);
  releaseFrom(readPreferencesCallbacks_);
  releaseFrom(systemInfoCallbacks_);
  for (auto it = analyticsCallbacks_.begin(); it != analyticsCallbacks_.end();) {
    it = it->second.success.BelongsTo(context) ? analyticsCallbacks_.erase(it) : std::next(it);
  }
  releaseFrom(extractCallbacks_);
  releaseFrom(fileInfoCallbacks_);
  releaseFrom(openFileCallbacks_);
  if (reinstanceCallbacks_ && !reinstanceCallbacks_->RemoveContext(context)) {
    reinstanceCallbacks_.reset();
  }
}

// Returns false only for a message of another name, so the caller can tell that it was not
// handled. A game message whose token is unknown, for example because its page has gone, still
// counts as handled.
bool ClientV8ExtensionHandler::ExecuteGameCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                   CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (message->GetName().ToString() != GameCallbacks::MESSAGE_NAME) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  auto found = gameCallbacks_.find(arguments->GetInt(0));
  if (found != gameCallbacks_.end()) {
    found->second->RouteCallback(arguments->GetString(1).ToString(), ListArgument(arguments, 2));
  }
  return true;
}

// Unlike ExecuteGameCallback, this may only be given its own message: another name fails the CHECK
// and ends the process. The same holds for the reply methods below.
void ClientV8ExtensionHandler::ExecuteGameLogCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                      CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "game_instance_log");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  auto found = logListeners_.find(arguments->GetInt(0));
  if (found == logListeners_.end()) return;
  // A copy, because the page's function may set a new listener or otherwise change the table while
  // it runs.
  JavascriptCallback listener = found->second;
  // The values are built inside the function handed to Call, as V8 arrays and objects can only be
  // made while a context is entered.
  listener.Call([arguments] { return CefV8ValueList{LogEntryArray::Create(arguments, 1)}; });
}

// The name at index 0 picks the callback and the list at index 1 holds its data. With no set
// stored, because no page has asked or its page has gone, the message is dropped. The set stays
// for further messages.
void ClientV8ExtensionHandler::ExecuteReinstanceCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                         CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "reinstance_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (reinstanceCallbacks_) {
    reinstanceCallbacks_->RouteCallback(arguments->GetString(0).ToString(),
                                        ListArgument(arguments, 1));
  }
}

void ClientV8ExtensionHandler::ExecuteReadPreferencesCallback(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "read_preferences_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const int token = arguments->GetInt(0);
  auto found = readPreferencesCallbacks_.find(token);
  if (found == readPreferencesCallbacks_.end()) return;
  // The entry stays filed while the page's function runs, and goes after it returned.
  JavascriptCallback callback = found->second;
  callback.Call([arguments] {
    return CefV8ValueList{CefV8Value::CreateString(arguments->GetString(1)),
                          CefV8Value::CreateString(arguments->GetString(2))};
  });
  // Erased by token, not through |found|: the page's function may have changed the table, which
  // can leave the iterator invalid. Erasing a token that is already gone does nothing.
  readPreferencesCallbacks_.erase(token);
}

void ClientV8ExtensionHandler::ExecuteSystemInfoCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                         CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "system_info_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const int token = arguments->GetInt(0);
  auto found = systemInfoCallbacks_.find(token);
  if (found == systemInfoCallbacks_.end()) return;
  JavascriptCallback callback = found->second;
  callback.Call([arguments] {
    return CefV8ValueList{ConvertValueToV8Value(arguments->GetValue(1))};
  });
  systemInfoCallbacks_.erase(token);
}

// The reply has two shapes, told apart by the flag at index 1. When it is set, index 2 holds a
// string and index 3 a value, and onSuccess gets both plus the filter. When it is clear, index 2
// holds a list of paths: an empty or missing list means cancelled, otherwise onSuccess gets the
// paths and the filter.
void ClientV8ExtensionHandler::ExecuteDialogCallback(CefRefPtr<CefBrowser> browser,
                                                     CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "open_file_dialog_callback");
  auto found = browser ? dialogCallbacks_.find(browser->GetIdentifier()) : dialogCallbacks_.end();
  if (found == dialogCallbacks_.end()) return;
  // Copied and removed before the page is called, so that its function can open the next dialog:
  // with the entry still there, the emplace in OpenFileDialog would keep the old callbacks.
  const DialogEntry entry = found->second;
  dialogCallbacks_.erase(found);

  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const int filter = arguments->GetInt(0);
  if (arguments->GetBool(1)) {
    entry.onSuccess.Call([arguments, filter] {
      return CefV8ValueList{CefV8Value::CreateString(arguments->GetString(2)),
                            ConvertValueToV8Value(arguments->GetValue(3)),
                            CefV8Value::CreateInt(filter)};
    });
    return;
  }
  CefRefPtr<CefListValue> paths = ListArgument(arguments, 2);
  if (paths->GetSize() == 0) {
    entry.onCancelled.Call(nullptr);
    return;
  }
  entry.onSuccess.Call([paths, filter] {
    // Two chosen files with filter 1 reach the page as (["a", "b"], 1); a single file also comes
    // as an array.
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(paths->GetSize()));
    for (size_t i = 0; i < paths->GetSize(); ++i) {
      array->SetValue(static_cast<int>(i), CefV8Value::CreateString(paths->GetString(i)));
    }
    return CefV8ValueList{array, CefV8Value::CreateInt(filter)};
  });
}

// The flag at index 1 is the one SendReply sets: false for an unknown event name or when posting
// reported failure. The entry is removed before the chosen callback runs, and neither callback
// gets arguments.
void ClientV8ExtensionHandler::ExecuteAnalyticsCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                        CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "analytics_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  auto found = analyticsCallbacks_.find(arguments->GetInt(0));
  if (found == analyticsCallbacks_.end()) return;
  const AnalyticsEntry entry = found->second;
  analyticsCallbacks_.erase(found);
  (arguments->GetBool(1) ? entry.success : entry.fail).Call(nullptr);
}

// Looks up the token at index 0, removes the entry and hands back its callback, so a token is
// answered once and the page's function may change the table freely. An unknown token gives an
// empty JavascriptCallback; the callers use the result without a test and so rely on Call
// accepting an empty one.
JavascriptCallback ClientV8ExtensionHandler::TakeEntry(CallbackMap& table,
                                                       CefRefPtr<CefProcessMessage> message) {
  auto found = table.find(message->GetArgumentList()->GetInt(0));
  if (found == table.end()) return JavascriptCallback();
  JavascriptCallback callback = found->second;
  table.erase(found);
  return callback;
}

// The flag at index 1 decides what the page gets: true gives null, false gives the converted value
// at index 2.
void ClientV8ExtensionHandler::ExecuteExtractCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                      CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "extract_file_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  TakeEntry(extractCallbacks_, message).Call([arguments] {
    if (arguments->GetBool(1)) return CefV8ValueList{CefV8Value::CreateNull()};
    return CefV8ValueList{ConvertValueToV8Value(arguments->GetValue(2))};
  });
}

void ClientV8ExtensionHandler::ExecuteFileInfoCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                       CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "file_info_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  TakeEntry(fileInfoCallbacks_, message).Call([arguments] {
    return CefV8ValueList{ConvertValueToV8Value(arguments->GetValue(1))};
  });
}

// The page gets one boolean, from index 1, for OpenFile and OpenDirectory alike, as both file
// their callbacks in the same table.
void ClientV8ExtensionHandler::ExecuteOpenFileCallback(CefRefPtr<CefBrowser> /*browser*/,
                                                       CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_RENDERER_THREAD();
  CHECK(message->GetName().ToString() == "open_file_callback");
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  TakeEntry(openFileCallbacks_, message).Call([arguments] {
    return CefV8ValueList{CefV8Value::CreateBool(arguments->GetBool(1))};
  });
}
