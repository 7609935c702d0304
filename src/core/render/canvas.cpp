#include "draw3d.h"
