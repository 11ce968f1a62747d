/*
 * Translates values in both directions between V8 script values and CefValue trees, and makes ids
 * for browsers. The way in runs through a ScriptValueWalk, which recurses over arrays and objects
 * while keeping the containers it is inside, so that deep or circular input ends in null. The way
 * out recurses from ConvertValueToV8Value through the list and dictionary helpers and back. The
 * two directions are not exact inverses: binary data leaves as base64 text and would return as a
 * string.
 */
#include "shared/ui/SystemUtils.h"

#include <cstdint>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"

namespace {

// One walk of ConvertV8ValueToValue: the objects on the path from the root, to recognise a
// value that contains itself, and whether a cut was already reported.
class ScriptValueWalk {
 public:
  // Scalars are copied here and containers go to ConvertContainer, which calls back for each
  // member. Undefined matches no branch, so the result stays as Create made it.
  CefRefPtr<CefValue> Convert(CefRefPtr<CefV8Value> value) {
    CefRefPtr<CefValue> result = CefValue::Create();
    // A property read can give a null reference, for example when a getter throws, so this test
    // has to come before any call on the value.
    if (!value) {
      result->SetNull();
    } else if (value->IsNull()) {
      result->SetNull();
    } else if (value->IsBool()) {
      result->SetBool(value->GetBoolValue());
    } else if (value->IsInt()) {
      result->SetInt(value->GetIntValue());
    } else if (value->IsUInt()) {
      result->SetInt(static_cast<int32_t>(value->GetUIntValue()));
    } else if (value->IsDouble()) {
      result->SetDouble(value->GetDoubleValue());
    } else if (value->IsString()) {
      result->SetString(value->GetStringValue());
    } else if (value->IsArray() || value->IsObject()) {
      ConvertContainer(value, result);
    }
    return result;
  }

 private:
  void ConvertContainer(CefRefPtr<CefV8Value> value, CefRefPtr<CefValue> result) {
    // The path holds the containers already entered, so 64 nested arrays convert and a 65th inside
    // them becomes null. Scalars within the 64th still convert, as only containers are counted.
    if (path_.size() >= static_cast<size_t>(kMaxScriptValueDepth)) {
      Warn("a script value nested deeper than 64 levels");
      result->SetNull();
      return;
    }
    // Only ancestors are compared, so an object that two siblings share is converted twice rather
    // than cut. IsSame compares the script objects themselves; two references to one object may be
    // different wrappers, so comparing pointers would miss a cycle.
    for (const auto& outer : path_) {
      if (outer->IsSame(value)) {
        Warn("a script value that contains itself");
        result->SetNull();
        return;
      }
    }
    path_.push_back(value);
    // A script array is an object too, so it must be asked for first or it would become a
    // dictionary keyed by its indexes.
    if (value->IsArray()) {
      result->SetList(ConvertArray(value));
    } else {
      result->SetDictionary(ConvertObject(value));
    }
    // Balances the push above; without it a finished container would look like an ancestor of its
    // later siblings and be cut when met again.
    path_.pop_back();
  }

  CefRefPtr<CefListValue> ConvertArray(CefRefPtr<CefV8Value> array) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    const int length = array->GetArrayLength();
    for (int i = 0; i < length; ++i) {
      list->SetValue(i, Convert(array->GetValue(i)));
    }
    return list;
  }

  CefRefPtr<CefDictionaryValue> ConvertObject(CefRefPtr<CefV8Value> object) {
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    std::vector<CefString> keys;
    object->GetKeys(keys);
    for (const auto& key : keys) {
      dictionary->SetValue(key, Convert(object->GetValue(key)));
    }
    return dictionary;
  }

  // Once per walk: a hostile value could otherwise fill the log.
  void Warn(const char* what) {
    if (warned_) return;
    warned_ = true;
    LOG(WARNING) << "Converted " << what << " as null";
  }

  std::vector<CefRefPtr<CefV8Value>> path_;
  bool warned_ = false;
};

// Gives the bytes as base64 text, since the script receives a plain string: the bytes 4D 61 6E
// become "TWFu". A null or zero-length binary gives an empty string, and the size test keeps
// GetData from being called on it.
CefRefPtr<CefV8Value> ConvertBinary(CefRefPtr<CefBinaryValue> binary) {
  const size_t size = binary ? binary->GetSize() : 0;
  std::vector<unsigned char> bytes(size);
  if (size) binary->GetData(bytes.data(), size, 0);
  return CefV8Value::CreateString(CefBase64Encode(bytes.data(), bytes.size()));
}

CefRefPtr<CefV8Value> ConvertDictionary(CefRefPtr<CefDictionaryValue> dictionary) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  CefDictionaryValue::KeyList keys;
  dictionary->GetKeys(keys);
  for (const auto& key : keys) {
    // Members are read-only to the page, so a script that assigns to one does not change it; list
    // elements below are set without that attribute.
    object->SetValue(key, ConvertValueToV8Value(dictionary->GetValue(key)),
                     V8_PROPERTY_ATTRIBUTE_READONLY);
  }
  return object;
}

CefRefPtr<CefV8Value> ConvertList(CefRefPtr<CefListValue> list) {
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(list->GetSize()));
  for (size_t i = 0; i < list->GetSize(); ++i) {
    array->SetValue(static_cast<int>(i), ConvertValueToV8Value(list->GetValue(i)));
  }
  return array;
}

}  // namespace

CefRefPtr<CefValue> ConvertV8ValueToValue(CefRefPtr<CefV8Value> value) {
  // A fresh walk for each call starts with an empty path and may warn once again.
  return ScriptValueWalk().Convert(value);
}

CefRefPtr<CefV8Value> ConvertValueToV8Value(CefRefPtr<CefValue> value) {
  if (!value) return CefV8Value::CreateNull();
  switch (value->GetType()) {
    case VTYPE_NULL:
      return CefV8Value::CreateNull();
    case VTYPE_BOOL:
      return CefV8Value::CreateBool(value->GetBool());
    case VTYPE_INT:
      return CefV8Value::CreateInt(value->GetInt());
    case VTYPE_DOUBLE:
      return CefV8Value::CreateDouble(value->GetDouble());
    case VTYPE_STRING:
      return CefV8Value::CreateString(value->GetString());
    case VTYPE_BINARY:
      return ConvertBinary(value->GetBinary());
    case VTYPE_DICTIONARY:
      return ConvertDictionary(value->GetDictionary());
    case VTYPE_LIST:
      return ConvertList(value->GetList());
    default:
      LOG(WARNING) << "Attempted to convert unsupported type of CefValue to CefV8Value - "
                   << static_cast<int>(value->GetType());
      return CefV8Value::CreateNull();
  }
}

// Puts the browser's identifier in the upper 16 bits and a counter in the lower: browser 3 with
// the counter at 5 gives 3 * 65536 + 5 = 196613. The counter is shared by all browsers and wraps
// from 65535 to 0, so ids can repeat after 65536 calls. It is a plain static, so calls must not
// overlap on different threads.
int CreateUniqueId(CefRefPtr<CefBrowser> browser) {
  static uint16_t counter = 0;
  const uint32_t id = (static_cast<uint32_t>(browser->GetIdentifier()) << 16) | counter;
  ++counter;
  return static_cast<int>(id);
}
