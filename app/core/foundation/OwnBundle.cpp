#include "foundation/OwnBundle.h"
