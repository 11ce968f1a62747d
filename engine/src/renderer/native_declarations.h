// Translates the `native function NAME(...);` declarations of extension code into ordinary
// function declarations that forward every call, as (receiver, arguments object), to a
// holder object of native functions.
#ifndef CEF_SRC_RENDERER_NATIVE_DECLARATIONS_H_
#define CEF_SRC_RENDERER_NATIVE_DECLARATIONS_H_

#include <string>
#include <vector>

namespace cefengine {

struct TranslatedExtension {
  std::u16string code;
  // The declared names, each once, in order of first declaration.
  std::vector<std::u16string> native_names;
};

// |holder| is the global name under which the runtime puts the native functions. Line
// numbers of the code are kept.
TranslatedExtension TranslateNativeDeclarations(const std::u16string& code,
                                                const std::u16string& holder);

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_NATIVE_DECLARATIONS_H_
