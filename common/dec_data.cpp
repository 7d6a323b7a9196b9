/*
 * Defines the shared decode buffer, zeroed before any code runs.
 */
#include "dec_data.h"

dec_data_t dec_data{};
