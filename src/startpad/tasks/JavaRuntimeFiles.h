#ifndef STARTPAD_TASKS_JAVARUNTIMEFILES_H_
#define STARTPAD_TASKS_JAVARUNTIMEFILES_H_

class File;
class LogFile;

// Archives do not carry mode bits, so an unpacked runtime gets its programs made executable.
class JavaRuntimeFiles {
 public:
  // Every file directly in "bin" and "lib/jspawnhelper" when it exists; logs the "bin" folder.
  static void makeExecutable(const File& javaHome, LogFile& log);
};

#endif  // STARTPAD_TASKS_JAVARUNTIMEFILES_H_
