#ifndef OSX_IO_PROCESS_H_
#define OSX_IO_PROCESS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// The launcher's handle on a running game. It starts the program and watches it; nothing
// here ever stops the game, and releasing the last reference leaves the game running.
class Process {
 public:
  virtual ~Process() = default;

  // Runs the program directly, without a shell. On a refused launch |error| receives the
  // platform's reason and the result is false.
  virtual bool Start(std::string& error) = 0;

  // Replaces the exit handler. It is called once, on a background thread, with the exit code
  // (or the signal's number for a game killed by a signal), after the last output piece; when
  // a program the game started keeps the output open, after a short wait instead.
  virtual bool OnClose(std::function<void(int)> handler, std::string& error) = 0;

  // Replaces the output handler. It is called on a background thread, one piece at a time,
  // with each piece of standard output as UTF-8; an empty piece marks the end of the output.
  virtual bool TrackGameLog(std::string& error, std::function<void(std::string)> handler) = 0;

  virtual boost::filesystem::path GetExecutable() const = 0;

  // Both paths are made canonical here; a path that cannot be resolved throws
  // boost::filesystem::filesystem_error. Nothing is started.
  static std::shared_ptr<Process> Create(boost::filesystem::path workingDirectory,
                                         boost::filesystem::path executable,
                                         std::vector<std::string> arguments);
};

#endif  // OSX_IO_PROCESS_H_
