#include "TwoPhaseSignal.h"
