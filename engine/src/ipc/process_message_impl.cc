/*
 * Builds process messages from a name, an argument list and a read-only flag, all fixed at
 * construction. Create starts a writable message with an empty list for the caller to fill, while
 * CreateReceived marks both the message and its list read-only. Copy duplicates the list and
 * clears the flag.
 */
#include "src/ipc/process_message_impl.h"

#include "src/values/values_internal.h"

namespace cefengine {

ProcessMessageImpl::ProcessMessageImpl(const CefString& name, CefRefPtr<CefListValue> arguments,
                                       bool read_only)
    : name_(name), arguments_(arguments), read_only_(read_only) {}

CefRefPtr<CefProcessMessage> ProcessMessageImpl::CreateReceived(
    const CefString& name, CefRefPtr<CefListValue> arguments) {
  // A null list is replaced before MakeReadOnly gets it, so a received message without arguments
  // shows an empty list.
  if (!arguments) arguments = CefListValue::Create();
  return new ProcessMessageImpl(name, MakeReadOnly(arguments), true);
}

bool ProcessMessageImpl::IsValid() { return arguments_ != nullptr; }

bool ProcessMessageImpl::IsReadOnly() { return read_only_; }

CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  return new ProcessMessageImpl(name_, arguments_->Copy(), false);
}

CefString ProcessMessageImpl::GetName() { return name_; }

CefRefPtr<CefListValue> ProcessMessageImpl::GetArgumentList() { return arguments_; }

}  // namespace cefengine

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new cefengine::ProcessMessageImpl(name, CefListValue::Create(), false);
}
