#include "foundation/SafeFiles.h"
