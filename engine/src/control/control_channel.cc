/*
 * Serves a line-based control socket: each line a client sends is one command, and each gets one
 * line of JSON back. One thread accepts connections and starts a reader thread per client, which
 * runs RunControlCommand itself; work for the application is posted to the UI thread where a
 * delegate is set. The listening socket, clients and threads live in one shared state under a
 * lock. StopControlChannel takes them down in a fixed order: wake the threads, join them, then
 * close the descriptors.
 */
#include "src/control/control_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_parser.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_process.h"
#include "src/browser/file_dialog_provider.h"
#include "src/browser/headless_window.h"
#include "src/control/clipboard_file.h"
#include "src/threads/engine_threads.h"

namespace cefengine {

namespace {

// A command line longer than this is refused.
constexpr size_t kMaxLineLength = 64 * 1024;

// listen_fd is -1 while the channel is stopped, and AcceptLoop checks it under the lock before it
// adds a client. Descriptors in clients stay open until StopControlChannel closes them, even after
// their reader has finished.
struct ChannelState {
  std::mutex lock;
  int listen_fd = -1;
  std::string path;
  std::thread acceptor;
  std::vector<int> clients;
  std::vector<std::thread> readers;
};

// Never destroyed: destroying a std::thread that is still joinable at exit would end the process
// through std::terminate.
ChannelState& State() {
  static auto* state = new ChannelState();
  return *state;
}

// The default writer options do no pretty printing and JSON escapes newlines inside strings, so a
// reply is one line and the newline added by ServeClient marks its end.
std::string Reply(CefRefPtr<CefDictionaryValue> reply) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(reply);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

std::string Ok() {
  CefRefPtr<CefDictionaryValue> reply = CefDictionaryValue::Create();
  reply->SetBool("ok", true);
  return Reply(reply);
}

std::string Error(const std::string& text) {
  CefRefPtr<CefDictionaryValue> reply = CefDictionaryValue::Create();
  reply->SetBool("ok", false);
  reply->SetString("error", text);
  return Reply(reply);
}

// Any run of whitespace separates words and there is no quoting, so a path with a space has to
// come percent-encoded.
std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Turns "my%20file" into "my file". A percent sign without two hex digits after it is kept as it
// is: "a%2" and "%zz" come out unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      std::string hex = text.substr(i + 1, 2);
      if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ParseInt(const std::string& text, int& value) {
  // At most nine characters, so std::stoi cannot overflow: 999999999 is below the int limit of
  // 2147483647. A lone "-" is refused below, as no digit follows the sign.
  if (text.empty() || text.size() > 9) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos)
    return false;
  value = std::stoi(text);
  return true;
}

std::string Quit() {
  ApplicationDelegate delegate = GetApplicationDelegate();
  if (delegate.terminate) {
    if (!CefPostTask(TID_UI, std::function<void()>(delegate.terminate)))
      return Error("the application is not running");
  } else {
    CefQuitMessageLoop();
  }
  return Ok();
}

std::string Reopen() {
  ApplicationDelegate delegate = GetApplicationDelegate();
  // Without a reopen delegate there is nothing to post and the answer is still ok.
  if (delegate.reopen && !CefPostTask(TID_UI, std::function<void()>(delegate.reopen)))
    return Error("the application is not running");
  return Ok();
}

std::string Close(const std::vector<std::string>& words) {
  int id;
  if (words.size() != 2 || !ParseInt(words[1], id)) return Error("usage: close <browser id>");
  CefRefPtr<BrowserHostImpl> browser = BrowserProcess::FindBrowser(id);
  if (!browser) return Error("no such window");
  // Not forced, so the page or the application may still refuse; ok means that the close was
  // requested, not that the window is gone.
  browser->CloseBrowser(false);
  return Ok();
}

std::string Dialog(const std::vector<std::string>& words) {
  FileDialogAnswer answer;
  if (words.size() == 2 && words[1] == "cancel") {
    FileDialogProvider::AnswerNextDialog(answer);
    return Ok();
  }
  // The filter comes first, then one or more paths: "dialog 0 /tmp/my%20file" answers with filter
  // 0 and the single path "/tmp/my file".
  if (words.size() < 3 || !ParseInt(words[1], answer.selected_filter))
    return Error("usage: dialog cancel | dialog <filter> <path>...");
  answer.cancelled = false;
  for (size_t i = 2; i < words.size(); ++i) answer.paths.push_back(PercentDecode(words[i]));
  FileDialogProvider::AnswerNextDialog(answer);
  return Ok();
}

CefRefPtr<CefDictionaryValue> FrameValue(const CefRect& frame) {
  CefRefPtr<CefDictionaryValue> value = CefDictionaryValue::Create();
  value->SetInt("x", frame.x);
  value->SetInt("y", frame.y);
  value->SetInt("width", frame.width);
  value->SetInt("height", frame.height);
  return value;
}

std::string Windows() {
  CefRefPtr<CefListValue> windows = CefListValue::Create();
  for (const auto& state : HeadlessWindowRegistry::List()) {
    CefRefPtr<CefDictionaryValue> window = CefDictionaryValue::Create();
    window->SetInt("id", state.browser_id);
    window->SetString("title", state.title);
    window->SetString("url", state.url);
    window->SetDictionary("frame", FrameValue(state.frame));
    window->SetBool("shown", state.shown);
    window->SetBool("key", state.key);
    window->SetInt("order", state.z_order);
    window->SetString("autosave", state.frame_autosave_name);
    // Writing at the index equal to the current size appends.
    windows->SetDictionary(windows->GetSize(), window);
  }
  CefRefPtr<CefListValue> dialogs = CefListValue::Create();
  for (const auto& info : FileDialogProvider::OpenDialogs()) {
    CefRefPtr<CefDictionaryValue> dialog = CefDictionaryValue::Create();
    dialog->SetInt("id", info.browser_id);
    dialog->SetInt("mode", info.mode);
    dialog->SetString("title", info.title);
    dialog->SetString("default_path", info.default_path);
    dialogs->SetDictionary(dialogs->GetSize(), dialog);
  }
  CefRefPtr<CefDictionaryValue> reply = CefDictionaryValue::Create();
  reply->SetBool("ok", true);
  reply->SetBool("shown", IsApplicationShown());
  reply->SetBool("active", IsApplicationActive());
  reply->SetList("windows", windows);
  reply->SetList("dialogs", dialogs);
  return Reply(reply);
}

std::string Clipboard() {
  CefRefPtr<CefDictionaryValue> reply = CefDictionaryValue::Create();
  reply->SetBool("ok", true);
  // A clipboard file that cannot be opened reads as empty text, so the reply is ok in that case
  // too.
  reply->SetString("text", ReadClipboardText());
  return Reply(reply);
}

// The buffer belongs to the caller and keeps what came after the newline: from "windows\nqu" this
// returns "windows" and leaves "qu" for the next call. Text without a final newline is dropped
// when the connection ends.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    size_t newline = buffer.find('\n');
    if (newline != std::string::npos) {
      line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // Checked only while no newline is found, so the buffer stops growing at 65536 bytes plus one
    // last chunk of up to 4096.
    if (buffer.size() > kMaxLineLength) return false;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

void ServeClient(int fd) {
  std::string buffer;
  std::string line;
  while (ReadLine(fd, buffer, line)) {
    std::string reply = RunControlCommand(line) + "\n";
    // MSG_NOSIGNAL turns a client that has hung up into an error here; otherwise SIGPIPE could end
    // the whole process.
    if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
  }
  // Shut down but not closed: the number is still in clients, and if it were freed here,
  // StopControlChannel could shut down or close an unrelated descriptor that had got the same
  // number.
  shutdown(fd, SHUT_RDWR);
}

void AcceptLoop(int listen_fd) {
  for (;;) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    // A connection accepted while the channel stops is closed here. After listen_fd turns -1 no
    // reader is added, so the list that StopControlChannel joins is complete.
    if (State().listen_fd < 0) {
      close(fd);
      return;
    }
    State().clients.push_back(fd);
    State().readers.emplace_back(ServeClient, fd);
  }
}

}  // namespace

// Runs on the calling thread. Only close and dialog look at words after the first; the other
// commands ignore them.
std::string RunControlCommand(const std::string& line) {
  std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return Error("empty command");
  const std::string& command = words[0];
  if (command == "quit") return Quit();
  if (command == "reopen") return Reopen();
  if (command == "close") return Close(words);
  if (command == "dialog") return Dialog(words);
  if (command == "windows") return Windows();
  if (command == "clipboard") return Clipboard();
  return Error("unknown command");
}

bool StartControlChannel(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero: with the 108 bytes of sun_path on Linux,
  // 107 characters is the longest that fits.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // Only a stale socket is replaced; any other file of that name is left alone.
  struct stat status;
  // lstat does not follow links, so a link that points to a socket counts as another file and is
  // refused.
  if (lstat(path.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) return false;
    unlink(path.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // bind creates the socket file with the umask applied, which leaves access to this user only.
  // The mask belongs to the whole process, so it is put back right after.
  mode_t old_mask = umask(0077);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  umask(old_mask);
  if (bound != 0 || listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  // Set before the thread starts and under the lock, so AcceptLoop cannot take a first connection
  // for one that came during a stop.
  State().listen_fd = fd;
  State().path = path;
  State().acceptor = std::thread(AcceptLoop, fd);
  return true;
}

// Must not be called on the accept thread or a reader thread, because it joins them. A second call
// finds listen_fd at -1 and returns.
void StopControlChannel() {
  std::thread acceptor;
  std::vector<std::thread> readers;
  int listen_fd;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    listen_fd = State().listen_fd;
    if (listen_fd < 0) return;
    State().listen_fd = -1;
    // Shutdown wakes the threads blocked in accept4 and recv but keeps the descriptor numbers
    // taken while those threads still use them.
    shutdown(listen_fd, SHUT_RDWR);
    for (int client : State().clients) shutdown(client, SHUT_RDWR);
    acceptor = std::move(State().acceptor);
  }
  // Joined without the lock, since AcceptLoop may be waiting for it.
  if (acceptor.joinable()) acceptor.join();
  {
    std::lock_guard<std::mutex> guard(State().lock);
    readers = std::move(State().readers);
  }
  for (auto& reader : readers) reader.join();
  std::lock_guard<std::mutex> guard(State().lock);
  // Every thread that used these descriptors has ended, so their numbers can now be given back.
  for (int client : State().clients) close(client);
  State().clients.clear();
  close(listen_fd);
  unlink(State().path.c_str());
  State().path.clear();
}

}  // namespace cefengine
