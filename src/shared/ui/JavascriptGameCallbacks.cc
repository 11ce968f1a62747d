/*
 * Holds the six page functions of a game instance and picks one by the name that arrives with a
 * message. RouteCallback passes the argument list on unchanged, and JavascriptCallback converts
 * and calls. When a script context goes away, RemoveContext drops the functions tied to it and
 * reports whether anything callable is left.
 */
#include "shared/ui/JavascriptGameCallbacks.h"

#include "include/base/cef_logging.h"
#include "shared/game/GameCallbacks.h"

JavascriptGameCallbacks::JavascriptGameCallbacks(
    CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onFailed,
    CefRefPtr<CefV8Value> onReadyToStart, CefRefPtr<CefV8Value> onProgress,
    CefRefPtr<CefV8Value> onPlaying, CefRefPtr<CefV8Value> onFinished,
    CefRefPtr<CefV8Value> onCrashed)
    : onFailed_(context, onFailed),
      onReadyToStart_(context, onReadyToStart),
      onProgress_(context, onProgress),
      onPlaying_(context, onPlaying),
      onFinished_(context, onFinished),
      onCrashed_(context, onCrashed) {}

void JavascriptGameCallbacks::RouteCallback(std::string name,
                                            CefRefPtr<CefListValue> arguments) {
  JavascriptCallback* callback = nullptr;
  if (name == GameCallbacks::ON_FAILED) {
    callback = &onFailed_;
  } else if (name == GameCallbacks::ON_READY) {
    callback = &onReadyToStart_;
  } else if (name == GameCallbacks::ON_PROGRESS) {
    callback = &onProgress_;
  } else if (name == GameCallbacks::ON_PLAYING) {
    callback = &onPlaying_;
  } else if (name == GameCallbacks::ON_FINISHED) {
    callback = &onFinished_;
  } else if (name == GameCallbacks::ON_CRASHED) {
    callback = &onCrashed_;
  } else {
    // Only an unknown name is logged. A known name whose function the page did not supply passes
    // through CallWithList without effect.
    LOG(ERROR) << "Not implemented reached in void JavascriptGameCallbacks::RouteCallback("
                  "std::string, CefRefPtr<CefListValue>)Unknown callback type: "
               << name;
    return;
  }
  callback->CallWithList(arguments);
}

bool JavascriptGameCallbacks::RemoveContext(CefRefPtr<CefV8Context> context) {
  for (JavascriptCallback* callback :
       {&onFailed_, &onReadyToStart_, &onProgress_, &onPlaying_, &onFinished_, &onCrashed_}) {
    // Clearing also forgets the context, so removing the same context again matches nothing and
    // changes nothing.
    if (callback->BelongsTo(context)) callback->Clear();
  }
  // The constructor gives all six the same context, so a match clears them all and this is false.
  // For a different context it is true as long as at least one function was set.
  return HasRemainingCallbacks();
}

bool JavascriptGameCallbacks::HasRemainingCallbacks() const {
  return onFailed_.IsSet() || onReadyToStart_.IsSet() || onProgress_.IsSet() ||
         onPlaying_.IsSet() || onFinished_.IsSet() || onCrashed_.IsSet();
}
