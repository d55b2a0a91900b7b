// A fake host registered with the firmware's host calls and the reader's process state fresh,
// for the tests that place a setup image in region 1.
#pragma once

#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"

#include "host/vzve9_host.h"
#include "system/vzve9_setupreader.h"

#include <gtest/gtest.h>

class SetupImageTest : public testing::Test
{
protected:
    // In the constructor, so that readers among a derived fixture's members see the region.
    SetupImageTest()
    {
        vzve9::SetupFileReader::resetProcessState();
        vzve9::registerHost(fake.host());
    }

    ~SetupImageTest() override
    {
        vzve9::registerHost(nullptr);
        vzve9::SetupFileReader::resetProcessState();
    }

    FakeRigHost fake;
};
