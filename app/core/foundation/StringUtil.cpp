#include "foundation/StringUtil.h"
