// Builds on a folder two layers down and on its own folder.
#pragma once

#include "foundation/keloLow.h"
#include "surface/keloHelper.h"
