#pragma once

// The values are the project record's: a key holds them as they are evaluated.
#include "engine/project/postprocess_values.h"
