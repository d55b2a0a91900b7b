#include "model/kelm_enumnames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::EnumNameTable;
using kelm::String;

namespace {

template <class E>
std::vector<std::string> listed()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : EnumNameTable<E>::instance().byName())
        names.push_back(name.toUtf8());
    return names;
}

template <class E>
std::vector<std::string> added()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : EnumNameTable<E>::instance().entries()) {
        names.push_back(name.toUtf8());
        EXPECT_EQ(EnumNameTable<E>::instance().valueOf(name), value);
    }
    return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST(EnumNames, TablesHoldTheirNamesInOrderWithTheirDefaults)
{
    using kelm::ShapeGaugeThickness;
    const auto& thickness = EnumNameTable<ShapeGaugeThickness>::instance();
    EXPECT_EQ(thickness.valueOf(L"thick"), ShapeGaugeThickness::Thick);
    EXPECT_EQ(thickness.valueOf(L"medium"), ShapeGaugeThickness::Thick);
    EXPECT_EQ(thickness.valueOf(L""), ShapeGaugeThickness::Thick);
    EXPECT_EQ(listed<ShapeGaugeThickness>(), (Names{"Thick", "Thin"}));

    const auto& comparison = EnumNameTable<kelm::EID_cid_enum>::instance();
    EXPECT_EQ(comparison.nameOf(kelm::EID_cid_none), L"");
    EXPECT_EQ(comparison.valueOf(L"between"), kelm::EID_cid_less);
    EXPECT_EQ(listed<kelm::EID_cid_enum>(), (Names{"<", "<=", "<>", "=", ">", ">="}));

    EXPECT_EQ(listed<kelm::Direction>(), (Names{"Down", "Left", "Right", "Up"}));
    EXPECT_EQ(EnumNameTable<kelm::CrossHairType>::instance().nameOf(static_cast<kelm::CrossHairType>(12)), L"");
    EXPECT_EQ(listed<kelm::CrossHairType>(), (Names{"Circle", "Corners", "Diamond", "Open Plus", "Plus", "Round Block",
                                                    "Square", "Square Block", "Target", "Times"}));
    EXPECT_EQ(listed<kelm::FilterResetTrigger>(),
              (Names{"Any Edge", "Falling Edge", "Level: OFF", "Level: ON", "Rising Edge"}));
    EXPECT_EQ(listed<kelm::GaugeJustify>(), (Names{"Centre", "Left", "Right"}));

    EXPECT_EQ(added<kelm::YesNoDefault>(), (Names{"No", "Yes", "Default"}));
    EXPECT_EQ(EnumNameTable<kelm::YesNoDefault>::instance().defaultValue(), kelm::YesNoDefault::Default);
    EXPECT_EQ(added<kelm::BitGaugeDirection>(), (Names{"Pos 0 Left", "Pos 0 Right", "Pos 0 Top", "Pos 0 Bottom"}));
    EXPECT_EQ(added<kelm::GaugeDirection>(), (Names{"Right", "Left", "Up", "Down", "Flip X", "Flip Y", "Rotate CW",
                                                    "Rotate CCW", "Rotate 180"}));
    EXPECT_EQ(added<kelm::CanMultiplexMode>(), (Names{"Off", "Multiplexor", "Index"}));
    EXPECT_EQ(added<kelm::DockedWindowAttributes>(),
              (Names{"DockedWindowAttributesNone", "DockedWindowNonDestructiveClose"}));
    EXPECT_EQ(sizeof(kelm::Direction), 1u);
    EXPECT_EQ(sizeof(kelm::BitGaugeDirection), 1u);
    EXPECT_EQ(sizeof(kelm::FilterResetTrigger), 2u);
}
