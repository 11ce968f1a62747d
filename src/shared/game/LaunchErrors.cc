/*
 * Holds the single definition of each error code text that LaunchError objects carry to the page
 * and the log.
 */
#include "shared/game/LaunchErrors.h"

namespace LaunchErrors {

// A const pointer at namespace scope is normally private to its source file. The extern
// declarations in the included header give these external linkage, so that include must stay. They
// are initialized from literals at compile time and can be used even while other files' static
// objects are being built.
const char* const CANT_READ_ASSET_INDEX = "cant_read_asset_index";
const char* const CORRUPT_ASSET_INDEX = "corrupt_asset_index";
const char* const CANT_CREATE_DIRECTORY = "cant_create_directory";
const char* const FAILED_TO_INSTALL_VERSION = "failed_to_install_version";
const char* const FAILED_TO_MOVE_DOWNLOAD = "failed_to_move_download";
const char* const CANT_EXTRACT_NATIVES = "cant_extract_natives";
const char* const INVALID_LIBRARY_ZIP = "invalid_library_zip";
const char* const CANT_COPY_FILE = "cant_copy_file";
const char* const GAME_MISSING = "game_missing";
const char* const JAVA_MISSING = "java_missing";
const char* const CANT_MONITOR_GAME_OUTPUT = "cant_monitor_game_output";
const char* const CANT_RUN_JAVA = "cant_run_java";
const char* const CANT_MONITOR_GAME = "cant_monitor_game";
const char* const FAILED_TO_DOWNLOAD = "failed_to_download";
const char* const FAILED_TO_START_DOWNLOAD = "failed_to_start_download";
const char* const CANT_DELETE_CORRUPT_FILE = "cant_delete_corrupt_file";
const char* const CANT_ACCESS_FILE = "cant_access_file";
const char* const INTERNAL_ERROR = "internal_error";
const char* const CANT_CREATE_TEMP_DIR = "cant_create_temp_dir";
const char* const CORRUPT_VERSION = "corrupt_version";
const char* const LOG_CONFIG_NOT_A_FILE = "log_config_not_a_file";
const char* const LOG_CONFIG_NOT_SUPPORTED = "log_config_not_supported";
const char* const INVALID_GAME_DIR = "invalid_game_dir";
const char* const DOWNLOAD_HASH_MISMATCH = "download_hash_mismatch";

}  // namespace LaunchErrors
