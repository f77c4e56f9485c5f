// The ground reaching for the surface pipeline.
#pragma once

#include "surface/keloSurface.h"
