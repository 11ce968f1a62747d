/*
 * Names the failure codes once for all raise sites, so a misspelt code fails to compile instead of
 * reaching the page as an unknown text.
 */
#ifndef SHARED_GAME_LAUNCHERRORS_H_
#define SHARED_GAME_LAUNCHERRORS_H_

// The codes of LaunchError. The pages match on these texts, so they never change.
namespace LaunchErrors {

// Each declaration needs a definition of the same name in the source file; without it, code that
// uses the constant compiles but does not link. LaunchError stores its code as a std::string, so
// compare with its text and not by pointer.
extern const char* const CANT_READ_ASSET_INDEX;
extern const char* const CORRUPT_ASSET_INDEX;
extern const char* const CANT_CREATE_DIRECTORY;
extern const char* const FAILED_TO_INSTALL_VERSION;
extern const char* const FAILED_TO_MOVE_DOWNLOAD;
extern const char* const CANT_EXTRACT_NATIVES;
extern const char* const INVALID_LIBRARY_ZIP;
extern const char* const CANT_COPY_FILE;
extern const char* const GAME_MISSING;
extern const char* const JAVA_MISSING;
extern const char* const CANT_MONITOR_GAME_OUTPUT;
extern const char* const CANT_RUN_JAVA;
extern const char* const CANT_MONITOR_GAME;
extern const char* const FAILED_TO_DOWNLOAD;
extern const char* const FAILED_TO_START_DOWNLOAD;
extern const char* const CANT_DELETE_CORRUPT_FILE;
extern const char* const CANT_ACCESS_FILE;
extern const char* const INTERNAL_ERROR;
extern const char* const CANT_CREATE_TEMP_DIR;
extern const char* const CORRUPT_VERSION;
extern const char* const LOG_CONFIG_NOT_A_FILE;
extern const char* const LOG_CONFIG_NOT_SUPPORTED;
extern const char* const INVALID_GAME_DIR;
extern const char* const DOWNLOAD_HASH_MISMATCH;

}  // namespace LaunchErrors

#endif  // SHARED_GAME_LAUNCHERRORS_H_
