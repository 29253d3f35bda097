#include "package/DataFile.h"
