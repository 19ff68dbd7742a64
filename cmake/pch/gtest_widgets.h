// Precompiled for the test programs with windows: widgets.h and GoogleTest.
#pragma once

#include "widgets.h"

#include <gtest/gtest.h>
