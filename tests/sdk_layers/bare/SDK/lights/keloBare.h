// An include without its folder.
#pragma once

#include "keloLightLoop.h"
