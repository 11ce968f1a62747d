// The frames between the browser process and a renderer. Every frame is a list whose first
// element is its kind; the rest is listed with each kind.
#ifndef CEF_SRC_IPC_WIRE_FRAMES_H_
#define CEF_SRC_IPC_WIRE_FRAMES_H_

namespace cefengine {

enum WireFrameKind {
  // Browser process to renderer.
  kFrameInit = 1,          // browser id, extra info (list), whitelist (list)
  kFrameLoadDocument = 3,  // document number, url, mime type, body (binary), http status
  kFrameFetchResult = 4,   // fetch id, error code, http status, status text, mime type, body
  kFrameWhitelist = 5,     // whitelist (list)
  kFrameClose = 6,         // (none): release the documents and end the process
  kFrameExecuteJavaScript = 7,  // code, script url, start line
  // Both directions.
  kFrameProcessMessage = 10,  // name, arguments (list)
  // Renderer to browser process.
  kFrameReady = 20,         // (none)
  kFrameFetch = 21,         // fetch id, url, referrer url
  kFrameNavigate = 22,      // url, PageNavigationKind
  kFrameConsole = 23,       // message, source, line
  kFrameTitle = 24,         // title
  kFrameLoadFinished = 25,  // document number, http status
  kFramePopup = 26,         // target url, target frame name
  kFrameCloseRequest = 27,  // (none)
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_WIRE_FRAMES_H_
