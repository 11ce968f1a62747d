/*
 * Extracts the title and the runnable scripts from HTML by searching the text, without building a
 * tree. Reader searches a lower-case copy of the same length, so the positions it finds are valid
 * in the original, from which titles, attributes and code are cut with their case intact. Parse
 * looks for the title first, then walks the script elements in document order, using the helpers
 * to decode references, split attributes and filter script types.
 */
#include "src/renderer/page_html.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace cefengine {

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // UTF-8 bytes can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void AppendUtf8(std::string& out, unsigned long code_point) {
  // Zero, surrogates and values beyond Unicode have no valid encoding here and become U+FFFD. For
  // the rest, the ranges below pick one to four bytes: 0xE9 takes two, 0xC3 and 0xA9.
  if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = 0xFFFD;
  }
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The common character references; unknown ones stay as written.
std::string DecodeEntities(const std::string& text) {
  static const std::map<std::string, std::string> kNamed = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t semicolon = text.find(';', i);
    // With no semicolon within ten characters, the ampersand is taken as plain text.
    if (semicolon == std::string::npos || semicolon - i > 10) {
      out += text[i];
      continue;
    }
    std::string name = text.substr(i + 1, semicolon - i - 1);
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      unsigned long code_point = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The number must fill the whole reference, so "&#12x;" stays as written. An overflowing
      // number comes back from strtoul as its maximum, which AppendUtf8 replaces with U+FFFD.
      if (!digits.empty() && end && *end == '\0') {
        AppendUtf8(out, code_point);
        // The loop's increment then steps past the semicolon. Output is not scanned again, so
        // "&amp;lt;" becomes "&lt;" and not "<".
        i = semicolon;
        continue;
      }
    } else if (auto found = kNamed.find(name); found != kNamed.end()) {
      out += found->second;
      i = semicolon;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A space is written only when another character follows it, which trims both ends: "  a \n b "
// becomes "a b". Non-breaking spaces are not in IsSpace and survive.
std::string CollapseWhitespace(const std::string& text) {
  std::string out;
  bool pending_space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

// Attributes of a start tag, names in lower case, values decoded.
std::map<std::string, std::string> ParseAttributes(const std::string& tag) {
  std::map<std::string, std::string> attributes;
  size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    size_t name_start = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
    // A stray "=" gives an empty name and would never advance the loop, so parsing ends here with
    // the attributes read so far.
    if (i == name_start) break;
    std::string name = Lower(tag.substr(name_start, i - name_start));
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    std::string value;
    // An attribute without "=", such as async, keeps an empty value.
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        char quote = tag[i++];
        size_t end = tag.find(quote, i);
        // An unclosed quote takes the rest of the tag; the min below then keeps i within the
        // string.
        if (end == std::string::npos) end = tag.size();
        value = tag.substr(i, end - i);
        i = std::min(end + 1, tag.size());
      } else {
        // Unquoted values end only at whitespace, so the slashes in src=/a/b.js are kept.
        size_t start = i;
        while (i < tag.size() && !IsSpace(tag[i])) ++i;
        value = tag.substr(start, i - start);
      }
    }
    // With duplicate names the first one wins, since emplace does not overwrite.
    attributes.emplace(name, DecodeEntities(value));
  }
  return attributes;
}

// Parameters and case are ignored: "text/JavaScript; charset=utf-8" passes. An empty type passes
// too, while "module" and "application/json" do not.
bool IsScriptType(std::string type) {
  type = Lower(CollapseWhitespace(type));
  size_t semicolon = type.find(';');
  if (semicolon != std::string::npos) type.resize(semicolon);
  return type.empty() || type == "text/javascript" || type == "application/javascript" ||
         type == "text/ecmascript" || type == "application/ecmascript" ||
         type == "application/x-javascript";
}

// Holds a reference to the caller's string, which must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& html) : html_(html), lower_(Lower(html)) {}

  // Position of the next "<name" start tag at or after |from|, skipping comments.
  size_t FindStartTag(const std::string& name, size_t from) const {
    size_t i = from;
    while (true) {
      size_t tag = lower_.find("<" + name, i);
      size_t comment = lower_.find("<!--", i);
      if (comment != std::string::npos && (tag == std::string::npos || comment < tag)) {
        size_t end = lower_.find("-->", comment + 4);
        // An unclosed comment hides everything after it.
        if (end == std::string::npos) return std::string::npos;
        i = end + 3;
        continue;
      }
      if (tag == std::string::npos) return tag;
      // The name must end here, so that a search for "title" does not stop at "<titlebar>".
      size_t after = tag + 1 + name.size();
      if (after < lower_.size() && (IsSpace(lower_[after]) || lower_[after] == '>' ||
                                    lower_[after] == '/')) {
        return tag;
      }
      i = after;
    }
  }

  // The text must already be in lower case, or it can never match.
  size_t Find(const std::string& lower_text, size_t from) const {
    return lower_.find(lower_text, from);
  }

  int LineAt(size_t position) const {
    return 1 + static_cast<int>(std::count(html_.begin(), html_.begin() + position, '\n'));
  }

 private:
  const std::string& html_;
  std::string lower_;
};

}  // namespace

PageHtml PageHtml::Parse(const std::string& html) {
  PageHtml page;
  Reader reader(html);

  size_t title = reader.FindStartTag("title", 0);
  if (title != std::string::npos) {
    size_t open_end = html.find('>', title);
    // A title that is never closed leaves page.title unset, which differs from an empty title.
    size_t close = open_end == std::string::npos ? open_end : reader.Find("</title", open_end);
    if (close != std::string::npos) {
      page.title = CollapseWhitespace(DecodeEntities(html.substr(open_end + 1, close - open_end - 1)));
    }
  }

  size_t at = 0;
  while ((at = reader.FindStartTag("script", at)) != std::string::npos) {
    size_t open_end = html.find('>', at);
    if (open_end == std::string::npos) break;
    // The 7 is the length of "<script", so only the attribute text is passed on.
    auto attributes = ParseAttributes(html.substr(at + 7, open_end - at - 7));
    size_t close = reader.Find("</script", open_end);
    // An unclosed script runs to the end of the document.
    if (close == std::string::npos) close = html.size();
    // Moves past the content before any continue below, so each pass advances and a "<script"
    // inside the code is not taken for a tag.
    at = close;
    auto type = attributes.find("type");
    if (type != attributes.end() && !IsScriptType(type->second)) continue;
    PageScript script;
    // Code starts right after the ">", so its first line is the tag's closing line and errors show
    // document line numbers.
    script.line = reader.LineAt(open_end + 1);
    auto src = attributes.find("src");
    // A src attribute wins over inline code. If it is blank, the element is skipped and its inline
    // text does not run either.
    if (src != attributes.end()) {
      script.src = CollapseWhitespace(src->second);
      if (script.src.empty()) continue;
    } else {
      script.code = html.substr(open_end + 1, close - open_end - 1);
    }
    page.scripts.push_back(script);
  }
  return page;
}

}  // namespace cefengine
