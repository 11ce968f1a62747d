#ifndef SHARED_UI_JAVASCRIPTREINSTANCECALLBACKS_H_
#define SHARED_UI_JAVASCRIPTREINSTANCECALLBACKS_H_

#include <string>

#include "include/cef_v8.h"
#include "include/cef_values.h"
#include "shared/ui/JavascriptCallback.h"

// The three functions a page handed to setReinstanceCallbacks, picked by the callback name of
// each "reinstance_callback". Render thread only.
class JavascriptReinstanceCallbacks {
 public:
  JavascriptReinstanceCallbacks(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onCrashed,
                                CefRefPtr<CefV8Value> onFinished,
                                CefRefPtr<CefV8Value> onReinstanced);

  void RouteCallback(std::string name, CefRefPtr<CefListValue> arguments);
  // Forgets the functions of |context|; whether any function is left.
  bool RemoveContext(CefRefPtr<CefV8Context> context);
  bool HasRemainingCallbacks() const;

 private:
  JavascriptCallback onCrashed_;
  JavascriptCallback onFinished_;
  JavascriptCallback onReinstanced_;
};

#endif  // SHARED_UI_JAVASCRIPTREINSTANCECALLBACKS_H_
