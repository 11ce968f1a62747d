/*
 * Holds the virtual destructor through which platforms are deleted by base pointer.
 */
#include "startpad/platform/Platform.h"

Platform::~Platform() = default;
