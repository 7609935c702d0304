#include "render/shadow_floor.h"
