// A fresh firmware per test: no host registered, nothing booted, the layers and the tick as
// at load, before and after every case.
#pragma once

#include "vzve9_fakehost.h"

#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"

#include <gtest/gtest.h>

class FirmwareTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vzve9::FirmwareShutdown();
        vzve9::simulatorClose();
        plugin = vzve9::simulatorInit(fake.host());
        ASSERT_NE(plugin, nullptr);
    }

    void TearDown() override
    {
        vzve9::FirmwareShutdown();
        vzve9::simulatorClose();
    }

    bool start() { return plugin->vtbl->start(plugin); }
    void update() { plugin->vtbl->update(plugin); }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            plugin->vtbl->tick(plugin);
    }

    FakeRigHost fake;
    SimPlugin* plugin = nullptr;
};
