/*
 * Defines the shared spectra, zero-filled before any code reads them.
 */
#include "SpectrumData.h"

SpecData specData{};
