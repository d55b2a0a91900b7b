// The toolkit's headers and the test framework's, precompiled once for the test programs that
// use the toolkit: the framework's header costs every test source about as much again.
#pragma once

#include "screenmill_pch.h"

#include <gtest/gtest.h>
