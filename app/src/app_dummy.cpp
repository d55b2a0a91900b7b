#include "kelm_string.h"
