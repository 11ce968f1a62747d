#ifndef STARTPAD_JAVA_LOADJAVA_H_
#define STARTPAD_JAVA_LOADJAVA_H_

class File;
class LogFile;
class Settings;

// Where a runtime keeps the library that exports the virtual machine's entry, relative to the
// runtime's folder.
extern const char kJavaVirtualMachineLibrary[];

// Runs the launcher jar's main class inside this process: a worker thread loads |library|,
// creates a Java virtual machine and calls main with the settings' Java arguments, while the
// calling thread waits in its run loop. Returns when the Java program has ended (its other
// non-daemon threads included) or the start failed; the log is the only report. A main class
// without a main method ends the process with the exit code -1.
void loadJava(const File& library, const File& runtimeFolder, LogFile& log, Settings& settings);

#endif  // STARTPAD_JAVA_LOADJAVA_H_
