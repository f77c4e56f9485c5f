// A family reaches every layer and its own folder.
#include "shaders/keloFamily.h"
#include "surface/keloHigh.h"
