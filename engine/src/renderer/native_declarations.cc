#include "src/renderer/native_declarations.h"

#include <algorithm>

namespace cefengine {

namespace {

bool IsIdentifierStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$' ||
         c > 0x7F;
}

bool IsIdentifierPart(char16_t c) { return IsIdentifierStart(c) || (c >= u'0' && c <= u'9'); }

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

class Scanner {
 public:
  explicit Scanner(const std::u16string& code) : code_(code) {}

  size_t SkipSpaces(size_t at) const {
    while (at < code_.size() && IsSpace(code_[at])) ++at;
    return at;
  }

  // The end of the identifier at |at|, or |at| when there is none.
  size_t IdentifierEnd(size_t at) const {
    if (at >= code_.size() || !IsIdentifierStart(code_[at])) return at;
    while (at < code_.size() && IsIdentifierPart(code_[at])) ++at;
    return at;
  }

  bool WordAt(size_t at, std::u16string_view word) const {
    return code_.compare(at, word.size(), word) == 0 && IdentifierEnd(at) == at + word.size();
  }

  // The end of a string, template or comment that starts at |at|, or |at| when none does.
  size_t SkipLiteralOrComment(size_t at) const {
    char16_t c = code_[at];
    if (c == u'\'' || c == u'"' || c == u'`') {
      size_t i = at + 1;
      while (i < code_.size() && code_[i] != c) i += code_[i] == u'\\' ? 2 : 1;
      return std::min(i + 1, code_.size());
    }
    if (c == u'/' && at + 1 < code_.size() && code_[at + 1] == u'/') {
      size_t end = code_.find(u'\n', at);
      return end == std::u16string::npos ? code_.size() : end;
    }
    if (c == u'/' && at + 1 < code_.size() && code_[at + 1] == u'*') {
      size_t end = code_.find(u"*/", at + 2);
      return end == std::u16string::npos ? code_.size() : end + 2;
    }
    return at;
  }

 private:
  const std::u16string& code_;
};

struct Declaration {
  std::u16string name;
  size_t end = 0;  // just past the declaration and its optional semicolon
};

// Matches `native function NAME(...)` with an optional `;` at |at|.
bool MatchDeclaration(const Scanner& scan, const std::u16string& code, size_t at,
                      Declaration* out) {
  if (!scan.WordAt(at, u"native")) return false;
  size_t i = scan.SkipSpaces(at + 6);
  if (!scan.WordAt(i, u"function")) return false;
  i = scan.SkipSpaces(i + 8);
  size_t name_end = scan.IdentifierEnd(i);
  if (name_end == i) return false;
  out->name = code.substr(i, name_end - i);
  i = scan.SkipSpaces(name_end);
  if (i >= code.size() || code[i] != u'(') return false;
  size_t close = code.find(u')', i);
  if (close == std::u16string::npos) return false;
  i = scan.SkipSpaces(close + 1);
  if (i < code.size() && code[i] == u';') ++i;
  out->end = i;
  return true;
}

}  // namespace

TranslatedExtension TranslateNativeDeclarations(const std::u16string& code,
                                                const std::u16string& holder) {
  TranslatedExtension result;
  Scanner scan(code);
  size_t i = 0;
  while (i < code.size()) {
    size_t skipped = scan.SkipLiteralOrComment(i);
    if (skipped != i) {
      result.code.append(code, i, skipped - i);
      i = skipped;
      continue;
    }
    bool at_word_start = i == 0 || !IsIdentifierPart(code[i - 1]);
    Declaration declaration;
    if (at_word_start && MatchDeclaration(scan, code, i, &declaration)) {
      // A function declaration is hoisted like the native binding it stands for; the call
      // passes its receiver and arguments on without built-ins that a page could replace.
      result.code += u"function " + declaration.name + u"() { return " + holder + u"." +
                     declaration.name + u"(this, arguments); }";
      result.code.append(std::count(code.begin() + i, code.begin() + declaration.end, u'\n'),
                         u'\n');
      if (std::find(result.native_names.begin(), result.native_names.end(), declaration.name) ==
          result.native_names.end()) {
        result.native_names.push_back(declaration.name);
      }
      i = declaration.end;
      continue;
    }
    size_t word_end = at_word_start ? scan.IdentifierEnd(i) : i;
    size_t next = word_end > i ? word_end : i + 1;
    result.code.append(code, i, next - i);
    i = next;
  }
  return result;
}

}  // namespace cefengine
