// A family header.
#pragma once

#include "kelo/keloRecords.h"
