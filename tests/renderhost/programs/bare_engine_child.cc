// The engine's child entry with no application object: what the renderhost's exit code is
// compared with.
#include "include/cef_app.h"

int main(int argc, char* argv[]) {
  CefMainArgs args(argc, argv);
  return CefExecuteProcess(args, nullptr, nullptr);
}
