#include "plugins/PlugInLoader.h"
