// Builds on the public records and the renderer interface.
#pragma once

#include "kelo/keloRecords.h"
#include "vorn/mi_types.h"
