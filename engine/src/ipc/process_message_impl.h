// The engine's CefProcessMessage.
#ifndef CEF_SRC_IPC_PROCESS_MESSAGE_IMPL_H_
#define CEF_SRC_IPC_PROCESS_MESSAGE_IMPL_H_

#include "include/cef_process_message.h"

namespace cefengine {

class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name, CefRefPtr<CefListValue> arguments, bool read_only);

  // A received message: read-only, arguments as they came.
  static CefRefPtr<CefProcessMessage> CreateReceived(const CefString& name,
                                                     CefRefPtr<CefListValue> arguments);

  bool IsValid() override;
  bool IsReadOnly() override;
  // The copy reports itself writable even when this message is read-only.
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override;
  CefRefPtr<CefListValue> GetArgumentList() override;

 private:
  const CefString name_;
  // The const fixes the pointer, not the list: GetArgumentList hands out this same object.
  const CefRefPtr<CefListValue> arguments_;
  // No method here tests it before acting; IsReadOnly only reports it, so refusing writes is up to
  // the list.
  const bool read_only_;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_PROCESS_MESSAGE_IMPL_H_
