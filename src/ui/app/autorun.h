#pragma once

// The auto-run's pause and limits are the run scheduler's.
#include "run/runscheduler.h"
