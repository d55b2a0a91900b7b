/*
 * Holds a single test that passes without calling any library code.
 */
#include <gtest/gtest.h>
TEST(Dummy, Ok) { SUCCEED(); }
