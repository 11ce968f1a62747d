#ifndef STARTPAD_FILES_FINDFILESPATTERNS_H_
#define STARTPAD_FILES_FINDFILESPATTERNS_H_

#include <string>

// The predicates that callers hand to `File::findFiles`, in the predicate language that
// `FilePredicate` reads.
struct FindFilesPatterns {
  static const std::string mFilesSuffixedWith_tmp;
  static const std::string mFilesContainingTmp;
  static const std::string mAllFiles;
};

#endif  // STARTPAD_FILES_FINDFILESPATTERNS_H_
