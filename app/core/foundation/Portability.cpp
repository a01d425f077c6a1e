#include "foundation/Portability.h"
