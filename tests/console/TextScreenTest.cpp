#include "console/TextScreen.h"

#include <gtest/gtest.h>
