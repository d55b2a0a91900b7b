#include "model/kelm_propertydescription.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PropertyDescription, FlagQueriesReadTheirOwnBitOnly)
{
    struct Case
    {
        std::uint32_t flags;
        bool noMultiEdit;
        bool notArchived;
    };
    const Case cases[] = {
        {0, false, false},
        {kelm::PropertyDescription::NoMultiEdit, true, false},
        {kelm::PropertyDescription::NotArchived, false, true},
        {kelm::PropertyDescription::NoMultiEdit | kelm::PropertyDescription::NotArchived, true, true},
        {0xFFFFFFFCU, false, false},
    };
    for (const Case& c : cases) {
        kelm::PropertyDescription d;
        d.flags = c.flags;
        EXPECT_EQ(d.noMultiEdit(), c.noMultiEdit) << c.flags;
        EXPECT_EQ(d.notArchived(), c.notArchived) << c.flags;
    }
    EXPECT_EQ(kelm::PropertyDescription::NotArchived, 2U);
}

} // namespace
