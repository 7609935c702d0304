#include "panel_model.h"
