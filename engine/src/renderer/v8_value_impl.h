// A script value held for the embedder: protected from collection while the handle lives.
#ifndef CEF_SRC_RENDERER_V8_VALUE_IMPL_H_
#define CEF_SRC_RENDERER_V8_VALUE_IMPL_H_

#include <JavaScriptCore/JavaScript.h>

#include "include/cef_v8.h"
#include "src/renderer/v8_context_core.h"

namespace cefengine {

class V8ExceptionImpl;

class V8ValueImpl : public CefV8Value {
 public:
  // How a number was made: by a creator of a fixed kind, or read from script.
  enum class NumberKind { kFromValue, kInt, kUInt, kDouble };

  static CefRefPtr<V8ValueImpl> Wrap(CefRefPtr<V8ContextCore> core, JSValueRef value,
                                     NumberKind kind = NumberKind::kFromValue);
  // The script value behind |value| for use in |core|; undefined for null or foreign handles.
  static JSValueRef Unwrap(CefRefPtr<CefV8Value> value, JSContextRef ctx);

  JSValueRef value() const { return value_; }
  V8ContextCore* core() const { return core_.get(); }

  bool IsValid() override;
  bool IsUndefined() override;
  bool IsNull() override;
  bool IsBool() override;
  bool IsInt() override;
  bool IsUInt() override;
  bool IsDouble() override;
  bool IsDate() override;
  bool IsString() override;
  bool IsObject() override;
  bool IsArray() override;
  bool IsFunction() override;
  bool IsSame(CefRefPtr<CefV8Value> that) override;

  bool GetBoolValue() override;
  int32 GetIntValue() override;
  uint32 GetUIntValue() override;
  double GetDoubleValue() override;
  CefString GetStringValue() override;

  bool HasException() override;
  CefRefPtr<CefV8Exception> GetException() override;
  bool ClearException() override;

  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  bool DeleteValue(int index) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool GetKeys(std::vector<CefString>& keys) override;

  int GetArrayLength() override;
  CefString GetFunctionName() override;
  CefRefPtr<CefV8Handler> GetFunctionHandler() override;

  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

 private:
  V8ValueImpl(CefRefPtr<V8ContextCore> core, JSValueRef value, NumberKind kind);
  ~V8ValueImpl() override;

  JSContextRef ctx() const { return core_->context(); }
  // Null unless this is a live object.
  JSObjectRef AsObject();
  NumberKind Classify();
  // Keeps a thrown value for GetException; true when |exception| was set.
  bool TakeException(JSValueRef exception);

  CefRefPtr<V8ContextCore> core_;
  JSValueRef value_;
  NumberKind kind_;
  CefRefPtr<V8ExceptionImpl> last_exception_;

  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_VALUE_IMPL_H_
