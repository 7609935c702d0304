#include "plotter.h"
