#include "render/quads.h"
