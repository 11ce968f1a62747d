// The engine's state in the browser process: the application object, the settings it was
// started with and the open browsers.
#ifndef CEF_SRC_BROWSER_BROWSER_PROCESS_H_
#define CEF_SRC_BROWSER_BROWSER_PROCESS_H_

#include <string>
#include <vector>

#include "include/cef_app.h"
#include "src/browser/browser_host_impl.h"

namespace cefengine {

class BrowserProcess {
 public:
  static bool IsInitialized();
  static CefRefPtr<CefApp> App();

  // The command line of a new renderer for |browser_id|, after the application's
  // OnBeforeChildProcessLaunch; |extra_info| is what OnRenderProcessThreadCreated filled in.
  static std::vector<std::string> RendererArgv(int browser_id,
                                               CefRefPtr<CefListValue> extra_info);

  static int NextBrowserId();
  static void AddBrowser(CefRefPtr<BrowserHostImpl> browser);
  static void RemoveBrowser(int browser_id);
  static CefRefPtr<BrowserHostImpl> FindBrowser(int browser_id);
  static std::vector<CefRefPtr<BrowserHostImpl>> Browsers();
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_BROWSER_PROCESS_H_
