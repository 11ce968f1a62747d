#ifndef UPDATER_CONSOLEWINDOW_H_
#define UPDATER_CONSOLEWINDOW_H_

#include <mutex>
#include <ostream>
#include <string>

#include "startpad/tasks/Window.h"

// The updater's progress window on a console: one line for every change of the status lines,
// the percentage or the busy state. Safe to call from any thread.
class ConsoleWindow : public Window {
 public:
  ConsoleWindow(Platform* platform, std::ostream& out);

  void setProgress(int percentage) override;
  void setText(std::string text) override;
  void setSubText(std::string text) override;
  void show() override;
  void setIndeterminate(bool indeterminate) override;

 private:
  void writeLine(const std::string& line);

  std::mutex lock;
  std::ostream& out;
  bool shown = false;
  int progress = -1;
  std::string subText;
  bool indeterminate = false;
};

#endif  // UPDATER_CONSOLEWINDOW_H_
