/*
 * Parses a predicate into one operator and one operand at construction, then tests names against
 * them byte by byte, so case counts. An unreadable format raises no error: the operator stays
 * kNone and matches is false for every text.
 */
#include "startpad/files/FilePredicate.h"

#include <cstddef>
#include <sstream>

namespace {

// Iterative wildcard match with one back-tracking point: linear in practice and never
// recursive, whatever the names in a folder look like.
bool LikeMatches(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0;
  size_t star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star takes nothing at first and one more character after each mismatch: "*ab" on "aab"
      // fails at index 1, resume becomes 1, and "ab" then fits.
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // Tested first, because the subtraction would wrap for a text shorter than the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

FilePredicate::FilePredicate(const std::string& format) {
  std::istringstream in(format);
  std::string subject, op;
  in >> subject >> op >> std::ws;
  std::string rest;
  std::getline(in, rest);
  // The minimum of two keeps a lone quote from counting as both the opening and the closing one.
  if (subject != "self" || rest.size() < 2 || rest.front() != '\'' || rest.back() != '\'')
    return;
  operand_ = rest.substr(1, rest.size() - 2);
  if (op == "LIKE")
    op_ = Operator::kLike;
  else if (op == "ENDSWITH")
    op_ = Operator::kEndsWith;
  else if (op == "BEGINSWITH")
    op_ = Operator::kBeginsWith;
  else if (op == "CONTAINS")
    op_ = Operator::kContains;
  else if (op == "==")
    op_ = Operator::kEquals;
}

bool FilePredicate::matches(const std::string& text) const {
  switch (op_) {
    case Operator::kLike:
      return LikeMatches(operand_, text);
    case Operator::kEndsWith:
      return EndsWith(text, operand_);
    case Operator::kBeginsWith:
      // compare cuts the range to the text's length, so a shorter text is simply unequal.
      return text.compare(0, operand_.size(), operand_) == 0;
    case Operator::kContains:
      return text.find(operand_) != std::string::npos;
    case Operator::kEquals:
      return text == operand_;
    case Operator::kNone:
      break;
  }
  return false;
}
