/*
 * Prints window updates as lines of text and skips those that change nothing. Each setter takes
 * the lock, compares with the stored value, stores the new one and leaves the output to writeLine.
 */
#include "updater/ConsoleWindow.h"

ConsoleWindow::ConsoleWindow(Platform* platform, std::ostream& out) : Window(platform), out(out) {}

// progress starts at -1, so a first 0 is printed too.
void ConsoleWindow::setProgress(int percentage) {
  std::lock_guard<std::mutex> hold(lock);
  if (percentage == progress)
    return;
  progress = percentage;
  writeLine("  " + std::to_string(percentage) + "%");
}

void ConsoleWindow::setText(std::string line) {
  std::lock_guard<std::mutex> hold(lock);
  if (line == text)
    return;
  text = line;
  if (!line.empty())
    writeLine(line);
}

void ConsoleWindow::setSubText(std::string line) {
  std::lock_guard<std::mutex> hold(lock);
  if (line == subText)
    return;
  subText = line;
  if (!line.empty())
    writeLine("  " + line);
}

void ConsoleWindow::show() {
  std::lock_guard<std::mutex> hold(lock);
  if (shown)
    return;
  shown = true;
  writeLine("Tessarion Updater");
}

void ConsoleWindow::setIndeterminate(bool busy) {
  std::lock_guard<std::mutex> hold(lock);
  if (busy == indeterminate)
    return;
  indeterminate = busy;
  if (busy)
    writeLine("  working...");
}

// Called with lock held; std::mutex is not recursive, so it must not be taken again here.
void ConsoleWindow::writeLine(const std::string& line) {
  out << line << std::endl;
}
