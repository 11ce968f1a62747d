// Command lines: a single string, and argument vectors split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_command_line.h"

// Gives the same input to the command line parser twice, once as a single string and once as an
// argument vector, and reads the results back. Nothing is compared, so only a crash or a sanitizer
// report fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString(text);
  CefCommandLine::SwitchMap switches;
  line->GetSwitches(switches);
  CefCommandLine::ArgumentList arguments;
  line->GetArguments(arguments);
  line->GetCommandLineString();

  // Starting with one empty piece, empty input still gives one argument; "a\0\0b" gives "a", ""
  // and "b".
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '\0')
      pieces.emplace_back();
    else
      pieces.back().push_back(c);
  }
  // These pointers borrow from pieces, which must stay unchanged while argv is in use.
  std::vector<const char*> argv;
  for (const std::string& piece : pieces) argv.push_back(piece.c_str());
  CefRefPtr<CefCommandLine> parsed = CefCommandLine::CreateCommandLine();
  parsed->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  std::vector<CefString> back;
  parsed->GetArgv(back);
  parsed->GetSwitchValue("type");
  parsed->HasSwitch("log-file");
  return 0;
}
