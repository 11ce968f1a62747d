// CefCommandLine: the engine's command line.
//
// Syntax: argv[0] is the program; "--name" or "--name=value" (also "-name", "-name=value") is a
// switch, with its name lower-cased; "--" ends the switches; every other element is an
// argument. A later switch of the same name replaces the earlier value in GetSwitches and
// GetSwitchValue (GetArgv keeps both). The argv keeps the program, then the switches, then
// the arguments.
#ifndef CEF_INCLUDE_CEF_COMMAND_LINE_H_
#define CEF_INCLUDE_CEF_COMMAND_LINE_H_

#include <map>
#include <vector>

#include "include/cef_base.h"

class CefCommandLine : public virtual CefBase {
 public:
  typedef std::vector<CefString> ArgumentList;
  typedef std::map<CefString, CefString> SwitchMap;

  // A new, empty, writable command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The process's command line (read-only); empty unless the process set it
  // (cefengine::SetGlobalCommandLine, engine/src/base/command_line_global.h).
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  // A writable copy.
  virtual CefRefPtr<CefCommandLine> Copy() = 0;

  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  // Splits at white space; double quotes group, and a backslash escapes a quote or a backslash.
  virtual void InitFromString(const CefString& command_line) = 0;
  virtual void Reset() = 0;

  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  // The argv joined with spaces (elements with spaces or quotes are double-quoted).
  virtual CefString GetCommandLineString() = 0;
  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;

  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;

  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;

  // Puts |wrapper| (split at white space) in front of the program, e.g. "valgrind --foo".
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};

#endif  // CEF_INCLUDE_CEF_COMMAND_LINE_H_
