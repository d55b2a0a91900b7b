/*
 * Includes the registry header, so one empty test proves it compiles.
 */
#include "registry/actions_registry.h"

#include <gtest/gtest.h>

TEST(ActionRegistrySkeleton, Placeholder)
{
    SUCCEED();
}
