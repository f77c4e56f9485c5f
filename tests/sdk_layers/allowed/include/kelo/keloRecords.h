// A public record.
#pragma once

#include "vorn/mi_types.h"
