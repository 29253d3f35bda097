#include "package/lha.h"
