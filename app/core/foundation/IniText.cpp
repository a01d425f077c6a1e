#include "foundation/IniText.h"
