#include "startpad/files/FindFilesPatterns.h"

const std::string FindFilesPatterns::mFilesSuffixedWith_tmp = "self ENDSWITH '_tmp'";
const std::string FindFilesPatterns::mFilesContainingTmp = "self LIKE '*tmp*'";
const std::string FindFilesPatterns::mAllFiles = "self LIKE '*'";
