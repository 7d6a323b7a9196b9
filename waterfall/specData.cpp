/*
 * Defines the one global specData object, initialized from empty braces.
 */
#include "specData.h"

SpecData specData{};
