/*
 * Keeps one close handler under a mutex that is not recursive, so a handler must not call
 * setOnClose or close.
 */
#include "startpad/tasks/Window.h"

#include <utility>

Window::Window(Platform* platform) : platform(platform) {}

Window::~Window() = default;

void Window::setIndeterminate(bool) {}

void Window::setOnClose(std::function<void()> handler) {
  std::lock_guard<std::mutex> hold(onCloseLock);
  onClose = std::move(handler);
}

void Window::close() {
  std::lock_guard<std::mutex> hold(onCloseLock);
  if (onClose)
    onClose();
}
