/*
 * Defines the single shared proxy record; its strings start empty.
 */
#include "startpad/platform/ProxyInformation.h"

ProxyInformation ProxyInformation::instance;
