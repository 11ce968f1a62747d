#ifndef STARTPAD_FILES_FILEPREDICATE_H_
#define STARTPAD_FILES_FILEPREDICATE_H_

#include <string>

// One comparison of a name with a quoted text: "self LIKE '*tmp*'", "self ENDSWITH '_tmp'",
// "self BEGINSWITH 'a'", "self CONTAINS 'b'" or "self == 'c'". LIKE takes "*" for any run of
// characters and "?" for one. A format that is none of these matches nothing.
class FilePredicate {
 public:
  explicit FilePredicate(const std::string& format);

  bool matches(const std::string& text) const;

 private:
  enum class Operator { kNone, kLike, kEndsWith, kBeginsWith, kContains, kEquals };

  Operator op_ = Operator::kNone;
  std::string operand_;
};

#endif  // STARTPAD_FILES_FILEPREDICATE_H_
