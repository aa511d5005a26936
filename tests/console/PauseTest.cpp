#include "console/Pause.h"

#include <gtest/gtest.h>
