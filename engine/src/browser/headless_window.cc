/*
 * Keeps headless windows as records in one process-wide table, keyed by the window's own address,
 * which doubles as its handle. The registry's Open makes a record and Close removes it; in
 * between, a window's methods look the window up in the table under its lock, and do nothing or
 * give an empty result once the record is gone. Frames also go to a second store with its own
 * lock, which keeps them by autosave name in a file or in memory. The two locks are taken one
 * after the other, never nested. The application-wide flags and the delegate share the table's
 * lock.
 */
#include "src/browser/headless_window.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

namespace cefengine {

namespace {

struct WindowRecord {
  std::unique_ptr<HeadlessWindow> window;
  HeadlessWindowState state;
  // Grows each time the window comes to the front; RecomputeOrder derives z_order from it.
  long long front_stamp = 0;
};

struct WindowTable {
  std::mutex lock;
  std::map<CefWindowHandle, WindowRecord> records;
  // Taken and raised under the lock, so no two records get the same stamp and the order has no
  // ties.
  long long next_stamp = 1;
  bool application_shown = true;
  bool application_active = false;
  ApplicationDelegate delegate;
};

WindowTable& Table() {
  // Allocated once and never deleted, so code that still runs while the process exits finds it
  // intact.
  static WindowTable* table = new WindowTable();
  return *table;
}

// Caller holds the table's lock.
WindowRecord* RecordOf(const HeadlessWindow* window) {
  // The cast only fits the map's key type. The pointer is compared, not followed, so a window
  // without a record gives null.
  auto it = Table().records.find(const_cast<HeadlessWindow*>(window));
  return it == Table().records.end() ? nullptr : &it->second;
}

// Frames saved under their autosave names: in the embedder's file, or in memory without one.
struct SavedFrameStore {
  std::mutex lock;
  std::string path;
  std::map<std::string, CefRect> in_memory;
};

SavedFrameStore& FrameStore() {
  static SavedFrameStore* store = new SavedFrameStore();
  return *store;
}

// Each line holds a name and four numbers parted by spaces: "main 10 20 800 600" gives "main" the
// frame at (10, 20), 800 wide and 600 high. A line that does not parse is skipped, the last of two
// lines with one name wins, and a file that cannot be opened gives an empty map.
std::map<std::string, CefRect> ReadFramesFile(const std::string& path) {
  std::map<std::string, CefRect> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    CefRect frame;
    if (fields >> name >> frame.x >> frame.y >> frame.width >> frame.height)
      frames[name] = frame;
  }
  return frames;
}

void WriteFramesFile(const std::string& path, const std::map<std::string, CefRect>& frames) {
  std::string folder = path.substr(0, path.rfind('/'));
  // mkdir makes one level at a time, so the parents are made in turn; starting at 1 passes over a
  // leading slash. For /a/b/frames the folder is /a/b: the loop makes /a and the call after it
  // makes /a/b. A folder that exists already makes mkdir fail, which is ignored.
  for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos)
    mkdir(folder.substr(0, pos).c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  // The old contents are dropped, so the map must hold every frame to be kept, not just the
  // changed one.
  std::ofstream out(path, std::ios::trunc);
  for (const auto& [saved_name, saved] : frames) {
    out << saved_name << ' ' << saved.x << ' ' << saved.y << ' ' << saved.width << ' '
        << saved.height << '\n';
  }
}

// Hands out a copy, so the caller can search it without holding the store's lock.
std::map<std::string, CefRect> ReadSavedFrames() {
  SavedFrameStore& store = FrameStore();
  std::lock_guard<std::mutex> guard(store.lock);
  return store.path.empty() ? store.in_memory : ReadFramesFile(store.path);
}

void SaveFrame(const std::string& name, const CefRect& frame) {
  // An empty name means that the window does not autosave. Blanks and line ends separate the
  // fields and entries of the file, so a name with one in it could not be read back.
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos) return;
  SavedFrameStore& store = FrameStore();
  std::lock_guard<std::mutex> guard(store.lock);
  if (store.path.empty()) {
    store.in_memory[name] = frame;
    return;
  }
  // The lock covers reading, changing and writing, so threads saving at once do not lose each
  // other's entries.
  std::map<std::string, CefRect> frames = ReadFramesFile(store.path);
  frames[name] = frame;
  WriteFramesFile(store.path, frames);
}

// Caller holds the table's lock.
void RecomputeOrder() {
  // Sorted with the greatest stamp first, so the window brought forward last gets z_order 0.
  // Stamps 3, 7 and 5 become orders 2, 0 and 1. Hidden windows are numbered too.
  std::multimap<long long, WindowRecord*, std::greater<long long>> by_stamp;
  for (auto& [handle, record] : Table().records) by_stamp.insert({record.front_stamp, &record});
  int order = 0;
  for (auto& [stamp, record] : by_stamp) record->state.z_order = order++;
}

}  // namespace

void SetWindowFramesFilePath(const std::string& path) {
  SavedFrameStore& store = FrameStore();
  std::lock_guard<std::mutex> guard(store.lock);
  store.path = path;
  // Frames held in memory until now are dropped, not carried over to the new file.
  store.in_memory.clear();
}

std::string WindowFramesFilePath() {
  SavedFrameStore& store = FrameStore();
  std::lock_guard<std::mutex> guard(store.lock);
  return store.path;
}

// The table keeps ownership: the pointer is good only until Close is called for the handle.
HeadlessWindow* HeadlessWindow::FromHandle(CefWindowHandle handle) {
  std::lock_guard<std::mutex> guard(Table().lock);
  auto it = Table().records.find(handle);
  return it == Table().records.end() ? nullptr : it->second.window.get();
}

CefRect HeadlessWindow::ScreenFrame() { return CefRect(0, 0, 1440, 900); }

CefRect HeadlessWindow::GetFrame() const {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  return record ? record->state.frame : CefRect();
}

void HeadlessWindow::SetFrame(const CefRect& frame) {
  std::string name;
  {
    std::lock_guard<std::mutex> guard(Table().lock);
    WindowRecord* record = RecordOf(this);
    if (!record) return;
    record->state.frame = frame;
    name = record->state.frame_autosave_name;
  }
  // Saved after the table's lock is released, so file access does not hold up other window calls.
  SaveFrame(name, frame);
}

void HeadlessWindow::Center() {
  CefRect frame = GetFrame();
  CefRect screen = ScreenFrame();
  // An 800 by 600 window lands at x = (1440 - 800) / 2 = 320 and y = (900 - 600) / 2 = 150. A
  // window larger than the screen gets negative coordinates.
  frame.x = screen.x + (screen.width - frame.width) / 2;
  frame.y = screen.y + (screen.height - frame.height) / 2;
  SetFrame(frame);
}

std::string HeadlessWindow::GetTitle() const {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  return record ? record->state.title : std::string();
}

void HeadlessWindow::SetTitle(const std::string& title) {
  std::lock_guard<std::mutex> guard(Table().lock);
  if (WindowRecord* record = RecordOf(this)) record->state.title = title;
}

void HeadlessWindow::SetFrameAutosaveName(const std::string& name) {
  // Read before the table's lock is taken, to keep file access outside it.
  std::map<std::string, CefRect> saved = ReadSavedFrames();
  CefRect frame;
  {
    std::lock_guard<std::mutex> guard(Table().lock);
    WindowRecord* record = RecordOf(this);
    if (!record) return;
    record->state.frame_autosave_name = name;
    auto it = saved.find(name);
    // A frame saved under this name replaces the current one. Without one the window stays where
    // it is, and its current frame becomes the first saved under the name.
    if (it != saved.end()) record->state.frame = it->second;
    frame = record->state.frame;
  }
  SaveFrame(name, frame);
}

std::string HeadlessWindow::GetFrameAutosaveName() const {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  return record ? record->state.frame_autosave_name : std::string();
}

void HeadlessWindow::MakeKeyAndOrderFront() {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  if (!record) return;
  // Cleared on every record first, so at most one window is key.
  for (auto& [handle, other] : Table().records) other.state.key = false;
  record->state.key = true;
  record->state.shown = true;
  record->front_stamp = Table().next_stamp++;
  RecomputeOrder();
}

bool HeadlessWindow::IsKey() const {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  return record && record->state.key;
}

bool HeadlessWindow::IsVisible() const {
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord* record = RecordOf(this);
  return record && record->state.shown;
}

CefWindowHandle HeadlessWindowRegistry::Open(int browser_id, const CefWindowInfo& info) {
  auto window = std::unique_ptr<HeadlessWindow>(new HeadlessWindow(browser_id));
  // Taken before the move below, which leaves |window| empty.
  CefWindowHandle handle = window.get();
  std::lock_guard<std::mutex> guard(Table().lock);
  WindowRecord& record = Table().records[handle];
  record.window = std::move(window);
  record.state.browser_id = browser_id;
  record.state.frame = CefRect(info.x, info.y, info.width, info.height);
  record.state.title = info.window_name.ToString();
  record.state.shown = !info.hidden;
  // A new window opens in front, as the key window, unless it is hidden.
  if (record.state.shown) {
    // The loop also visits the new record, so its own key flag has to be set afterwards.
    for (auto& [other_handle, other] : Table().records) other.state.key = false;
    record.state.key = true;
  }
  // A hidden window gets the newest stamp as well, and so z_order 0, without becoming key.
  record.front_stamp = Table().next_stamp++;
  RecomputeOrder();
  return handle;
}

void HeadlessWindowRegistry::Close(CefWindowHandle handle) {
  std::unique_ptr<HeadlessWindow> window;
  std::string name;
  CefRect frame;
  {
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().records.find(handle);
    if (it == Table().records.end()) return;
    name = it->second.state.frame_autosave_name;
    frame = it->second.state.frame;
    // Moved out of the record so that the window is destroyed when this method returns, after the
    // table's lock is released. No other window is made key in its place.
    window = std::move(it->second.window);
    Table().records.erase(it);
    // Closes the gap that the erased record leaves in the z_order numbers.
    RecomputeOrder();
  }
  SaveFrame(name, frame);
}

void HeadlessWindowRegistry::SetUrl(CefWindowHandle handle, const std::string& url) {
  std::lock_guard<std::mutex> guard(Table().lock);
  auto it = Table().records.find(handle);
  if (it != Table().records.end()) it->second.state.url = url;
}

std::vector<HeadlessWindowState> HeadlessWindowRegistry::List() {
  std::lock_guard<std::mutex> guard(Table().lock);
  // The table is sorted by address, which says nothing of age; sorting copies by browser id gives
  // callers a stable order.
  std::multimap<int, HeadlessWindowState> by_id;
  for (const auto& [handle, record] : Table().records) by_id.insert({record.state.browser_id, record.state});
  std::vector<HeadlessWindowState> states;
  for (const auto& [id, state] : by_id) states.push_back(state);
  return states;
}

// |state| is written only on a match and keeps its old value when the result is false.
bool HeadlessWindowRegistry::Find(int browser_id, HeadlessWindowState& state) {
  std::lock_guard<std::mutex> guard(Table().lock);
  for (const auto& [handle, record] : Table().records) {
    if (record.state.browser_id == browser_id) {
      state = record.state;
      return true;
    }
  }
  return false;
}

void SetApplicationShown(bool shown) {
  std::lock_guard<std::mutex> guard(Table().lock);
  Table().application_shown = shown;
  // A hidden application cannot stay active. Showing it again does not activate it; that takes
  // ActivateApplication.
  if (!shown) Table().application_active = false;
}

bool IsApplicationShown() {
  std::lock_guard<std::mutex> guard(Table().lock);
  return Table().application_shown;
}

void ActivateApplication() {
  std::lock_guard<std::mutex> guard(Table().lock);
  Table().application_active = true;
}

bool IsApplicationActive() {
  std::lock_guard<std::mutex> guard(Table().lock);
  return Table().application_active;
}

void SetApplicationDelegate(ApplicationDelegate delegate) {
  std::lock_guard<std::mutex> guard(Table().lock);
  Table().delegate = std::move(delegate);
}

// Returns a copy made under the lock, so the caller can use the delegate after the lock is
// released.
ApplicationDelegate GetApplicationDelegate() {
  std::lock_guard<std::mutex> guard(Table().lock);
  return Table().delegate;
}

std::vector<HeadlessWindowState> ListHeadlessWindows() { return HeadlessWindowRegistry::List(); }

bool FindHeadlessWindow(int browser_id, HeadlessWindowState& state) {
  return HeadlessWindowRegistry::Find(browser_id, state);
}

}  // namespace cefengine
