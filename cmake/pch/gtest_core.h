// Precompiled for the test programs without windows: core.h and GoogleTest.
#pragma once

#include "core.h"

#include <gtest/gtest.h>
