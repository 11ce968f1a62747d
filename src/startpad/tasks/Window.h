#ifndef STARTPAD_TASKS_WINDOW_H_
#define STARTPAD_TASKS_WINDOW_H_

#include <functional>
#include <mutex>
#include <string>

class Platform;

// The progress window that the update tasks drive. The HTTP request's callback thread calls
// setProgress and setSubText during a download, and the window's own thread may call the close
// handler while a task waits, so implementations make those two safe to call from any thread.
class Window {
 public:
  explicit Window(Platform* platform);
  virtual ~Window();

  virtual void setProgress(int percentage) = 0;
  // The main status line; an empty text clears it.
  virtual void setText(std::string text) = 0;
  // The secondary status line; an empty text clears it.
  virtual void setSubText(std::string text) = 0;
  virtual void show() = 0;
  virtual void setIndeterminate(bool indeterminate);

  void setOnClose(std::function<void()> handler);
  // What an implementation calls when the user closes the window. The handler runs under the
  // same lock that setOnClose takes, so once a task has replaced its handler, nothing the old
  // one refers to is reached any more.
  void close();

 protected:
  Platform* platform;
  std::string text;

 private:
  std::mutex onCloseLock;
  std::function<void()> onClose;
};

#endif  // STARTPAD_TASKS_WINDOW_H_
