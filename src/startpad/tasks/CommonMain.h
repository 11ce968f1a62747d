#ifndef STARTPAD_TASKS_COMMONMAIN_H_
#define STARTPAD_TASKS_COMMONMAIN_H_

#include <string>
#include <vector>

class LogFile;
class Platform;
class Window;

// The entry of the update flow: builds the settings from |args| (which it extends), cleans up
// and runs the tasks with |window| as their progress window, all on the calling thread.
void commonMain(Platform* platform, Window* window, LogFile& log, std::vector<std::string>& args);

// Behind "--clean": removes the installation's own items from the current directory.
void clean();

#endif  // STARTPAD_TASKS_COMMONMAIN_H_
