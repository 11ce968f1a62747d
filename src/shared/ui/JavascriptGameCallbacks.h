#ifndef SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_
#define SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_

#include <string>

#include "include/cef_v8.h"
#include "include/cef_values.h"
#include "shared/ui/JavascriptCallback.h"

// The six functions a page handed to createGameInstance for one game instance, picked by the
// callback name of each "game_callback". Render thread only.
class JavascriptGameCallbacks {
 public:
  JavascriptGameCallbacks(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onFailed,
                          CefRefPtr<CefV8Value> onReadyToStart, CefRefPtr<CefV8Value> onProgress,
                          CefRefPtr<CefV8Value> onPlaying, CefRefPtr<CefV8Value> onFinished,
                          CefRefPtr<CefV8Value> onCrashed);

  void RouteCallback(std::string name, CefRefPtr<CefListValue> arguments);
  // Forgets the functions of |context|; whether any function is left.
  bool RemoveContext(CefRefPtr<CefV8Context> context);
  bool HasRemainingCallbacks() const;

 private:
  JavascriptCallback onFailed_;
  JavascriptCallback onReadyToStart_;
  JavascriptCallback onProgress_;
  JavascriptCallback onPlaying_;
  JavascriptCallback onFinished_;
  JavascriptCallback onCrashed_;
};

#endif  // SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_
