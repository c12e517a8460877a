#pragma once

// The runtime context includes the values by this name; they are the project record's.
#include "engine/project/postprocess_values.h"
