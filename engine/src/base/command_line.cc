// CefCommandLine: switch parsing with the engine's syntax, and the global command line.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_command_line.h"
#include "src/base/command_line_global.h"

namespace {

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through and the locale
// plays no part. Switch names go through here both when stored and when looked up, which is what
// makes lookups ignore case.
std::string ToLowerASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Splits "--name=value" / "-name" into name (lower-cased) and value. False when |arg| is not
// a switch.
bool ParseSwitch(const std::string& arg, std::string& name, std::string& value) {
  // The two-dash prefix has to be tried first: with the order swapped, "--name" would match "-"
  // and be stored as "-name".
  size_t prefix = 0;
  if (arg.compare(0, 2, "--") == 0) {
    prefix = 2;
  } else if (arg.compare(0, 1, "-") == 0) {
    prefix = 1;
  } else {
    return false;
  }
  if (arg.size() <= prefix) return false;  // "-" or "--" alone
  // The first '=' splits, so "--a=b=c" gives the name "a" and the value "b=c". The value keeps its
  // case.
  const size_t eq = arg.find('=', prefix);
  if (eq == prefix) return false;  // "--=x" has no name
  if (eq == std::string::npos) {
    name = ToLowerASCII(arg.substr(prefix));
    value.clear();
  } else {
    name = ToLowerASCII(arg.substr(prefix, eq - prefix));
    value = arg.substr(eq + 1);
  }
  return true;
}

// Splits at blanks outside double quotes. Quotes join with the text around them: a "b c"d "" gives
// three words, a, b cd and an empty one. A quote left open runs to the end of the string, and the
// word gathered so far is still returned.
std::vector<std::string> SplitCommandLineString(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // in_token is kept apart from cur because a quoted empty string is a word although cur holds
  // nothing.
  bool in_token = false, in_quotes = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_quotes) {
      // Within quotes a backslash escapes only a quote or another backslash; before other
      // characters it stays as text. This undoes the escaping of QuoteIfNeeded.
      if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
        cur.push_back(s[++i]);
      } else if (c == '"') {
        in_quotes = false;
      } else {
        cur.push_back(c);
      }
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_token) {
        out.push_back(cur);
        cur.clear();
        in_token = false;
      }
    } else if (c == '"') {
      in_quotes = true;
      in_token = true;
    } else if (c == '\\' && i + 1 < s.size() && s[i + 1] == '"') {
      // Outside quotes only \" is an escape. Two backslashes in a row stay two, which is why
      // QuoteIfNeeded can leave a word with backslashes but no blanks or quotes as it is.
      cur.push_back('"');
      ++i;
      in_token = true;
    } else {
      cur.push_back(c);
      in_token = true;
    }
  }
  if (in_token) out.push_back(cur);
  return out;
}

std::string QuoteIfNeeded(const std::string& arg) {
  // An empty argument must be quoted, or it would vanish when the string is split again.
  if (!arg.empty() && arg.find_first_of(" \t\n\r\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// mu_ guards data_. Methods ending in Locked expect the caller to hold it, and they must not call
// the public methods, which lock the same non-recursive mutex. On a read-only object the changing
// methods return without effect.
class CefCommandLineImpl : public CefCommandLine {
 public:
  explicit CefCommandLineImpl(bool read_only = false) : read_only_(read_only) {}

  // Switches are held twice: switch_args keeps each occurrence for rebuilding argv, switch_list
  // one entry per name for lookups. After "--a=1 --a=2" the first holds both texts, the second
  // only a with 2.
  struct Data {
    std::string program;
    std::vector<std::string> switch_args;  // "--name" or "--name=value", in order
    std::vector<std::pair<std::string, std::string>> switch_list;  // parsed, in order
    std::vector<std::string> arguments;
    std::vector<std::string> wrapper_args;  // after the program, before the switches
  };

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }

  CefRefPtr<CefCommandLine> Copy() override {
    // The copy is writable even when this object is read-only. Its own mutex is not needed, as no
    // other thread can know it yet.
    CefRefPtr<CefCommandLineImpl> copy = new CefCommandLineImpl(false);
    std::lock_guard<std::mutex> lock(mu_);
    copy->data_ = data_;
    return copy;
  }

  void InitFromArgv(int argc, const char* const* argv) override {
    std::vector<std::string> args;
    // A null entry becomes an empty string, so the later arguments keep their positions.
    for (int i = 0; argv && i < argc; ++i) args.push_back(argv[i] ? argv[i] : "");
    InitFromVector(args);
  }

  void InitFromString(const CefString& command_line) override {
    InitFromVector(SplitCommandLineString(command_line.ToString()));
  }

  void InitFromVector(const std::vector<std::string>& args) {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    InitLocked(args);
  }

  // A read-only command line parsed from |args|.
  static CefRefPtr<CefCommandLineImpl> CreateReadOnly(const std::vector<std::string>& args) {
    // Calls InitLocked directly, because InitFromVector would refuse a read-only object.
    CefRefPtr<CefCommandLineImpl> cl = new CefCommandLineImpl(true);
    std::lock_guard<std::mutex> lock(cl->mu_);
    cl->InitLocked(args);
    return cl;
  }

 private:
  // Replaces all earlier content. The first word is the program, whatever it looks like. {"app",
  // "x", "--A=1", "--", "--b"} gives the switch a with 1 and the arguments x and --b: a switch may
  // follow an argument, but nothing after "--" is parsed as one.
  void InitLocked(const std::vector<std::string>& args) {
    data_ = Data();
    if (args.empty()) return;
    data_.program = args[0];
    bool parse_switches = true;
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (parse_switches && arg == "--") {
        parse_switches = false;
        continue;
      }
      std::string name, value;
      if (parse_switches && ParseSwitch(arg, name, value)) {
        // The last parameter tells "--a=" from "--a". Both have an empty value, but the rebuilt
        // argv keeps the '='.
        AddSwitchLocked(name, value, arg.find('=') != std::string::npos);
      } else {
        data_.arguments.push_back(arg);
      }
    }
  }

 public:

  void Reset() override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    data_ = Data();
  }

  void GetArgv(std::vector<CefString>& argv) override {
    std::lock_guard<std::mutex> lock(mu_);
    argv.clear();
    for (const auto& a : ArgvLocked()) argv.push_back(a);
  }

  CefString GetCommandLineString() override {
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    for (const auto& a : ArgvLocked()) {
      if (!out.empty()) out.push_back(' ');
      out += QuoteIfNeeded(a);
    }
    return out;
  }

  CefString GetProgram() override {
    std::lock_guard<std::mutex> lock(mu_);
    return data_.program;
  }

  void SetProgram(const CefString& program) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    data_.program = program.ToString();
  }

  bool HasSwitches() override {
    std::lock_guard<std::mutex> lock(mu_);
    return !data_.switch_list.empty();
  }

  bool HasSwitch(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mu_);
    return FindLocked(ToLowerASCII(name.ToString())) != nullptr;
  }

  CefString GetSwitchValue(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string* v = FindLocked(ToLowerASCII(name.ToString()));
    // A missing switch and one without a value both give an empty string; HasSwitch tells them
    // apart.
    return v ? CefString(*v) : CefString();
  }

  void GetSwitches(SwitchMap& switches) override {
    std::lock_guard<std::mutex> lock(mu_);
    switches.clear();
    for (const auto& s : data_.switch_list) switches[s.first] = s.second;
  }

  void AppendSwitch(const CefString& name) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    AddSwitchLocked(ToLowerASCII(name.ToString()), std::string(), false);
  }

  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    AddSwitchLocked(ToLowerASCII(name.ToString()), value.ToString(), true);
  }

  bool HasArguments() override {
    std::lock_guard<std::mutex> lock(mu_);
    return !data_.arguments.empty();
  }

  void GetArguments(ArgumentList& arguments) override {
    std::lock_guard<std::mutex> lock(mu_);
    arguments.clear();
    for (const auto& a : data_.arguments) arguments.push_back(a);
  }

  void AppendArgument(const CefString& argument) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mu_);
    // Stored unparsed, so "--x" added here stays an argument; ArgvLocked puts a separator before
    // it.
    data_.arguments.push_back(argument.ToString());
  }

  void PrependWrapper(const CefString& wrapper) override {
    if (read_only_) return;
    std::vector<std::string> parts = SplitCommandLineString(wrapper.ToString());
    if (parts.empty()) return;
    std::lock_guard<std::mutex> lock(mu_);
    // The wrapper's own words come before the old program, which becomes an argument of the
    // wrapper; it is kept in front of the switches.
    std::vector<std::string> prefix(parts.begin() + 1, parts.end());
    prefix.push_back(data_.program);
    data_.program = parts[0];
    // Inserting at the front makes the latest wrapper the outermost. With the program app,
    // wrapping in "w1 -a" and then "w2 -b" gives w2 -b w1 -a app.
    data_.wrapper_args.insert(data_.wrapper_args.begin(), prefix.begin(), prefix.end());
  }

 private:
  // Rebuilds argv in a fixed order, so "app x --a" comes back as "app --a x".
  std::vector<std::string> ArgvLocked() const {
    std::vector<std::string> argv;
    // An empty command line gives no words at all, not one empty program name.
    if (data_.program.empty() && data_.switch_args.empty() && data_.arguments.empty() &&
        data_.wrapper_args.empty())
      return argv;
    argv.push_back(data_.program);
    argv.insert(argv.end(), data_.wrapper_args.begin(), data_.wrapper_args.end());
    argv.insert(argv.end(), data_.switch_args.begin(), data_.switch_args.end());
    bool need_separator = false;
    for (const auto& a : data_.arguments) {
      std::string n, v;
      // Without the separator, parsing the result again would turn such an argument into a switch,
      // or drop it if it is "--".
      if (a == "--" || ParseSwitch(a, n, v)) need_separator = true;
    }
    if (need_separator) argv.push_back("--");
    argv.insert(argv.end(), data_.arguments.begin(), data_.arguments.end());
    return argv;
  }

  // Expects a lower-cased name without dashes. The text is normalised, so "-A=1" is kept as
  // "--a=1". A repeated name keeps its first place in switch_list and takes the newest value.
  void AddSwitchLocked(const std::string& name, const std::string& value, bool with_value) {
    data_.switch_args.push_back(with_value ? "--" + name + "=" + value : "--" + name);
    for (auto& s : data_.switch_list) {
      if (s.first == name) {
        s.second = value;
        return;
      }
    }
    data_.switch_list.emplace_back(name, value);
  }

  // The pointer leads into data_, so it may be used only while mu_ is held and the list is
  // unchanged.
  const std::string* FindLocked(const std::string& name) const {
    for (const auto& s : data_.switch_list) {
      if (s.first == name) return &s.second;
    }
    return nullptr;
  }

  const bool read_only_;
  std::mutex mu_;
  Data data_;

  IMPLEMENT_REFCOUNTING(CefCommandLineImpl);
};

std::mutex g_global_mu;
// Callers hold g_global_mu while they use the returned reference. The slot is never deleted, so no
// destructor runs for it at exit.
CefRefPtr<CefCommandLineImpl>& GlobalSlot() {
  static CefRefPtr<CefCommandLineImpl>* slot = new CefRefPtr<CefCommandLineImpl>();
  return *slot;
}

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CefCommandLineImpl(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  std::lock_guard<std::mutex> lock(g_global_mu);
  CefRefPtr<CefCommandLineImpl>& slot = GlobalSlot();
  // The empty object is stored, so later calls return the same one until the global command line
  // is set or reset.
  if (!slot) slot = new CefCommandLineImpl(true);
  return slot.get();
}

namespace cefengine {

void SetGlobalCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; argv && i < argc; ++i) args.push_back(argv[i] ? argv[i] : "");
  CefRefPtr<CefCommandLineImpl> cl = CefCommandLineImpl::CreateReadOnly(args);
  std::lock_guard<std::mutex> lock(g_global_mu);
  // Only the slot changes: whoever already holds the previous object keeps it alive, with its old
  // content.
  GlobalSlot() = cl;
}

// Takes a read-only snapshot by way of argv, so later changes to |command_line| do not reach the
// global one. Null gives an empty command line.
void SetGlobalCommandLine(CefRefPtr<CefCommandLine> command_line) {
  std::vector<std::string> args;
  if (command_line) {
    std::vector<CefString> argv;
    command_line->GetArgv(argv);
    for (const auto& a : argv) args.push_back(a.ToString());
  }
  CefRefPtr<CefCommandLineImpl> cl = CefCommandLineImpl::CreateReadOnly(args);
  std::lock_guard<std::mutex> lock(g_global_mu);
  GlobalSlot() = cl;
}

void ResetGlobalCommandLineForTesting() {
  std::lock_guard<std::mutex> lock(g_global_mu);
  GlobalSlot() = nullptr;
}

}  // namespace cefengine
