/*
 * Maps a callback name to one of three stored page functions and calls it with the message's
 * arguments. All three are built with the same context, and RemoveContext tests and clears each
 * one separately.
 */
#include "shared/ui/JavascriptReinstanceCallbacks.h"

#include "include/base/cef_logging.h"
#include "shared/game/GameCallbacks.h"

JavascriptReinstanceCallbacks::JavascriptReinstanceCallbacks(
    CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onCrashed,
    CefRefPtr<CefV8Value> onFinished, CefRefPtr<CefV8Value> onReinstanced)
    : onCrashed_(context, onCrashed),
      onFinished_(context, onFinished),
      onReinstanced_(context, onReinstanced) {}

// ON_READY goes to onReinstanced_, the other two names to their namesakes. An unknown name is
// logged and dropped, so callback is not null at the call below.
void JavascriptReinstanceCallbacks::RouteCallback(std::string name,
                                                  CefRefPtr<CefListValue> arguments) {
  JavascriptCallback* callback = nullptr;
  if (name == GameCallbacks::ON_FINISHED) {
    callback = &onFinished_;
  } else if (name == GameCallbacks::ON_CRASHED) {
    callback = &onCrashed_;
  } else if (name == GameCallbacks::ON_READY) {
    callback = &onReinstanced_;
  } else {
    LOG(ERROR) << "Not implemented reached in void JavascriptReinstanceCallbacks::RouteCallback("
                  "std::string, CefRefPtr<CefListValue>)Unknown callback type: "
               << name;
    return;
  }
  callback->CallWithList(arguments);
}

bool JavascriptReinstanceCallbacks::RemoveContext(CefRefPtr<CefV8Context> context) {
  for (JavascriptCallback* callback : {&onCrashed_, &onFinished_, &onReinstanced_}) {
    if (callback->BelongsTo(context)) callback->Clear();
  }
  // Asked after the clearing, so false means no function is left to route to.
  return HasRemainingCallbacks();
}

bool JavascriptReinstanceCallbacks::HasRemainingCallbacks() const {
  return onCrashed_.IsSet() || onFinished_.IsSet() || onReinstanced_.IsSet();
}
