/*
 * Defines the tone array, zero until a frame is written.
 */
#include "itone.h"

int itone[qv::kFrameTones]{};
