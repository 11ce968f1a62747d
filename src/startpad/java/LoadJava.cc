/*
 * Starts a Java program inside this process. loadJava creates a worker and parks the calling
 * thread in a RunLoop; the worker loads the library, creates the machine, calls main and waits for
 * the machine to end. Stopping the loop is its last step and releases the caller. Failures on the
 * way are logged and lead to the same stop, except a missing main method, which ends the process.
 */
#include "startpad/java/LoadJava.h"

#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/java/RunLoop.h"

const char kJavaVirtualMachineLibrary[] = "lib/server/libjvm.so";

namespace {

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);

// Runs on the worker thread; whatever happens, the main run loop is stopped at the end.
class JavaStart {
 public:
  JavaStart(const File& library, const File& runtimeFolder, LogFile& log, Settings& settings,
            std::vector<std::string> arguments, RunLoop& mainLoop)
      : library(library),
        runtimeFolder(runtimeFolder),
        log(log),
        settings(settings),
        arguments(std::move(arguments)),
        mainLoop(mainLoop) {}

  void run() {
    runJava();
    mainLoop.stop();
  }

 private:
  void runJava() {
    void* handle = dlopen(library.path.c_str(), RTLD_LAZY);
    if (handle == nullptr) {
      log << "Failed to open library: " << library.path << std::endl;
      return;
    }
    auto create = reinterpret_cast<CreateJavaVM>(dlsym(handle, "JNI_CreateJavaVM"));
    if (create == nullptr) {
      log << "Failed to find JRELoadError: " << "JLI_Launch not found" << std::endl;
      return;
    }
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (!createMachine(create, &vm, &env))
      return;
    if (callMain(env))
      log << "Java done!" << std::endl;
    // Detaching lets the main Java thread count as ended once main has returned; DestroyJavaVM
    // attaches the caller again by itself.
    vm->DetachCurrentThread();
    // Waits for the program's remaining non-daemon threads.
    vm->DestroyJavaVM();
  }

  bool createMachine(CreateJavaVM create, JavaVM** vm, JNIEnv** env) {
    const File jar(settings.launcherDir, settings.jarName);
    std::vector<std::string> options{"-Djava.library.path=" + runtimeFolder.path + "/lib",
                                     "-Djava.class.path=" + jar.path, "-XstartOnFirstThread"};
    log << "Java lib dir: " << options[0] << std::endl;
    log << "Java jar file: " << options[1] << std::endl;
    std::vector<JavaVMOption> vmOptions;
    // Iterates by reference because each JavaVMOption keeps a bare pointer into its string;
    // options must stay unchanged until create returns.
    for (std::string& option : options) {
      log << "Option string: " << option << std::endl;
      vmOptions.push_back(JavaVMOption{option.data(), nullptr});
    }
    JavaVMInitArgs initArgs;
    initArgs.version = JNI_VERSION_1_8;
    initArgs.nOptions = jint(vmOptions.size());
    initArgs.options = vmOptions.data();
    // Makes the machine skip -X options it does not know instead of refusing to start.
    initArgs.ignoreUnrecognized = JNI_TRUE;
    // Done before the machine is created, since Java takes its user.dir from the working directory
    // at start. A failure is only logged.
    if (chdir(settings.workDir.path.c_str()) != 0)
      log << "Cannot change to " << settings.workDir.path << std::endl;
    jint result = create(vm, reinterpret_cast<void**>(env), &initArgs);
    if (result != JNI_OK || *vm == nullptr) {
      log << "JNI_CreateJavaVM failed: " << result << std::endl;
      return false;
    }
    return true;
  }

  // False when the program could not be started.
  bool callMain(JNIEnv* env) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (stringClass == nullptr) {
      log << "No java.lang.String in classpath!" << std::endl;
      return false;
    }
    std::string className = settings.mainClass;
    // JNI names classes with slashes: "a.b.Main" becomes "a/b/Main".
    std::replace(className.begin(), className.end(), '.', '/');
    jclass mainClass = env->FindClass(className.c_str());
    if (mainClass == nullptr || env->ExceptionOccurred()) {
      log << "Main class " << settings.mainClass << " not found" << std::endl;
      env->ExceptionDescribe();
      return false;
    }
    // The signature means one String array as parameter and no result.
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (main == nullptr || env->ExceptionOccurred()) {
      log << "Cant't find main() method" << std::endl;
      env->ExceptionDescribe();
      mainLoop.stop();
      // Without the exit handlers: they would tear down what the machine's threads still use.
      std::_Exit(-1);
    }
    jobjectArray javaArguments = env->NewObjectArray(jsize(arguments.size()), stringClass, nullptr);
    for (size_t i = 0; i < arguments.size(); i++)
      env->SetObjectArrayElement(javaArguments, jsize(i), env->NewStringUTF(arguments[i].c_str()));
    // An exception thrown by main is not examined here, so true means that main was called, not
    // that it succeeded.
    env->CallStaticVoidMethod(mainClass, main, javaArguments);
    return true;
  }

  const File& library;
  const File& runtimeFolder;
  LogFile& log;
  Settings& settings;
  const std::vector<std::string> arguments;
  RunLoop& mainLoop;
};

}  // namespace

void loadJava(const File& library, const File& runtimeFolder, LogFile& log, Settings& settings) {
  RunLoop mainLoop;
  JavaStart start(library, runtimeFolder, log, settings, settings.getJavaArguments(), mainLoop);
  // The async policy is essential: a deferred task would start only at wait, which is not reached
  // while the loop still waits for its stop.
  std::future<void> worker = std::async(std::launch::async, [&start] { start.run(); });
  mainLoop.run();
  // The loop can return while the worker is still inside stop, so this keeps start and mainLoop
  // alive until the worker has left them.
  worker.wait();
}
