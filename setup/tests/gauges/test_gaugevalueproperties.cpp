// Gauge settings as grid properties: every edit is one named undo step through the gauge's set
// operation, an equal value changes nothing, and a property outliving its set is inert.
#include "gauges/test_gaugefixture.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_multiproperty.h"
#include "model/kelm_propertydescription.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

using gaugetest::Colour;
using gaugetest::GaugeFixture;
using gaugetest::TestGauge;

// Every property here gets the same name, test/setting, and differs only in its label. The label
// matters because it becomes part of the undo step's name, as in "Set Count to 100".
std::shared_ptr<kelm::PropertyDescription> described(const wchar_t* label)
{
    return kelm::makePropertyDescription(kelm::String(L"test/setting"), kelm::String(label), kelm::String());
}

// Bounds for a 16-bit setting. They clamp rather than reject: a typed 250 is stored as 100.
kelm::BoundedIntPolicy<std::uint16_t> percent()
{
    kelm::BoundedIntPolicy<std::uint16_t> policy;
    policy.minimum = 0;
    policy.maximum = 100;
    return policy;
}

// The conversions between a setting's type and its stored form.
static_assert(std::is_same_v<VidProperty<VID_BK_RGB, Colour, std::uint32_t>::stored_type, std::uint32_t>);

// Checks both directions of each conversion: toStored gives the form kept in the item, fromStored
// the value a gauge works with. The two are not exact inverses for odd bytes or for alpha.
TEST(VidPropertyConversions, TheWholeTableHolds)
{
    using Bool = VidProperty<VID_BOOL, bool, std::uint8_t>;
    EXPECT_EQ(Bool::toStored(true), 1);
    EXPECT_EQ(Bool::toStored(false), 0);
    // A stored 2 also reads as true, though writing a bool gives only 1 or 0. A read followed by a
    // write can therefore turn a 2 into a 1.
    EXPECT_TRUE(Bool::fromStored(2));
    EXPECT_FALSE(Bool::fromStored(0));

    using Direction = VidProperty<VID_DIRECTION, kelm::Direction, std::uint8_t>;
    EXPECT_EQ(Direction::toStored(static_cast<kelm::Direction>(3)), 3);
    EXPECT_EQ(static_cast<int>(Direction::fromStored(200)), 200) << "enumerations are read unchecked";

    using Reset = VidProperty<VID_RESET_TYPE, kelm::FilterResetTrigger, std::uint16_t>;
    // Both bytes of 0x1234 come back, which a one-byte stored form such as the direction's could
    // not hold.
    EXPECT_EQ(static_cast<int>(Reset::fromStored(0x1234)), 0x1234);

    using Signed = VidProperty<VID_RT_X_CENTRE, std::int16_t>;
    using Unsigned = VidProperty<VID_COUNT, std::uint16_t>;
    // The same 16 bits give -1 or 65535 depending on the declared type, so a setting must be
    // declared with the right signedness.
    EXPECT_EQ(Signed::fromStored(static_cast<std::int16_t>(0xFFFF)), -1);
    EXPECT_EQ(Unsigned::fromStored(0xFFFF), 65535);

    using Real = VidProperty<VID_MIN, double>;
    EXPECT_EQ(Real::toStored(-2.5), -2.5);
    // NaN is unequal even to itself, so a setting that holds NaN never counts as already having
    // that value.
    EXPECT_FALSE(Real::same(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()));

    using C = VidProperty<VID_BK_RGB, Colour, std::uint32_t>;
    // Red goes into the low byte: 0x12 + 0x34 * 256 + 0x56 * 65536 = 0x563412. The alpha of 0x80
    // has no place in the word and is dropped.
    EXPECT_EQ(C::toStored(Colour{0x12, 0x34, 0x56, 0x80}), 0x563412U);
    EXPECT_EQ(C::fromStored(0xFF563412U), (Colour{0x12, 0x34, 0x56, 0xFF}));
    EXPECT_FALSE(C::same(Colour{1, 2, 3, 0xFF}, Colour{1, 2, 3, 0x80})) << "colours compare all four bytes";
}

// Adds a property set to the gauge fixture. Tests bind a gauge's settings into m_set, edit through
// the returned property, then look at the stored value, the undo steps and the change reports.
class GaugeValuePropertyTest : public GaugeFixture
{
protected:
    void SetUp() override
    {
        GaugeFixture::SetUp();
        // Fills the gauge's cached settings from the item. Nothing is stored for the count yet, so
        // it starts at its default of 5, which several tests below rely on.
        m_gauge->reload();
        m_set = std::make_unique<kelm::Properties>(m_model.get());
    }
    void TearDown() override
    {
        // The set was built on a plain pointer to the fixture's model, so it goes before the base
        // class tears that model down.
        m_set.reset();
        GaugeFixture::TearDown();
    }

    std::unique_ptr<kelm::Properties> m_set;
};

// Follows one edit from typed text to undo: the text is clamped, compared with the cached value,
// stored, reported once and recorded as one step.
TEST_F(GaugeValuePropertyTest, AGridEditIsOneStepNamedAfterLabelAndValue)
{
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    // The count before the edit is also the zero-based index of the step the edit will add, hence
    // stepName(before) below.
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    property->setValueText(kelm::String(L"250"));
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 100) << "the bounds apply";
    EXPECT_EQ(m_gauge->count.value, 100);
    ASSERT_EQ(steps(), before + 1);
    // The name shows the value that was stored, 100, and not the 250 that was typed.
    EXPECT_EQ(stepName(before), "Set Count to 100");
    EXPECT_EQ(reports(), reportsBefore + 1);

    // The bounds are applied before the comparison: 250 becomes 100, equals the cached 100, and so
    // adds neither a step nor a report.
    property->setValueText(kelm::String(L"250"));
    EXPECT_EQ(steps(), before + 1) << "100 is already stored";
    EXPECT_EQ(reports(), reportsBefore + 1);

    // Undo removes the value altogether, because none was stored before the edit. It does not
    // leave the default 5 behind as a stored value.
    m_history->undo();
    EXPECT_FALSE(item().hasValue(VID_COUNT));
}

// The comparison is against the gauge's cached value, not against what the item holds. Typing the
// default 5 therefore leaves the item without a stored count.
TEST_F(GaugeValuePropertyTest, SettingTheCurrentValueWritesNothing)
{
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    property->setValueText(kelm::String(L"5"));
    EXPECT_FALSE(item().hasValue(VID_COUNT)) << "the default is the cached value";
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(reports(), reportsBefore);
}

// Alpha takes part in the comparison but not in the stored word. An edit that changes alpha alone
// therefore goes through and is reported, yet the item keeps the same number and the alpha is lost
// on the next reload.
TEST_F(GaugeValuePropertyTest, AColourDifferingOnlyInAlphaStoresTheSameWordAndReadsBackOpaque)
{
    m_gauge->setValue(m_gauge->background, Colour{0x12, 0x34, 0x56, 0xFF});
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidPropertyColour(*m_set, m_gauge->background, described(L"Background"));
    EXPECT_EQ(property->valueText().toUtf8(), "#123456");
    const std::size_t reportsBefore = reports();
    // Eight digits put alpha first: 80 is alpha and 123456 the colour. Six digits, as shown for
    // the opaque colour above, leave alpha out.
    property->setValueText(kelm::String(L"#80123456"));
    EXPECT_EQ(reports(), reportsBefore + 1) << "the edit reached the setting";
    EXPECT_EQ(m_gauge->background.value.alpha, 0x80);
    // Moves the stored word to another colour, so that the next edit has to write 0x563412 again
    // for the check after it to hold.
    property->setValueText(kelm::String(L"#FF654321"));
    EXPECT_EQ(stepName(steps() - 1), "Set Background to #654321");
    property->setValueText(kelm::String(L"#80123456"));
    EXPECT_EQ(item().storedValueTP<std::uint32_t>(VID_BK_RGB).value_or(0), 0x563412U);
    // Until here the cache held alpha 0x80. Reloading rebuilds the colour from the stored word,
    // which gives an opaque colour and the short text.
    m_gauge->reload();
    EXPECT_EQ(property->valueText().toUtf8(), "#123456");
}

// The first edit stores the text; repeating it finds the cached text equal and adds no undo step.
TEST_F(GaugeValuePropertyTest, ATextPropertyWritesOnlyAChangedText)
{
    kelm::RCPtr<kelm::Property> property = m_gauge->addVidPropertyString(*m_set, m_gauge->text, described(L"Text"));
    property->setValueText(kelm::String(L"Oil"));
    EXPECT_EQ(item().getString(VID_VARSTR).toUtf8(), "Oil");
    const std::uint32_t before = steps();
    property->setValueText(kelm::String(L"Oil"));
    EXPECT_EQ(steps(), before);
}

TEST_F(GaugeValuePropertyTest, AWrongWidthBindingWritesNothing)
{
    // The gauge declares VID_COUNT with 16 bits, this binding with 32. The setter refuses the
    // mismatch, so the item never receives a value of the wrong width.
    VidProperty<VID_COUNT, std::uint32_t> wide{0};
    kelm::UnsignedIntPolicy<std::uint32_t> policy;
    kelm::RCPtr<kelm::Property> property = m_gauge->addVidProperty(*m_set, wide, policy, described(L"Wide"));
    const std::uint32_t before = steps();
    // The framework reports the setter's InternalException and swallows it.
    property->setValueText(kelm::String(L"7"));
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    // 3 differs from the cached default 5, so this is a real write and must add exactly one step.
    // A macro still open from the failed edit would swallow it.
    m_gauge->setValue(m_gauge->count, 3);
    EXPECT_EQ(steps(), before + 1) << "no macro was left open by the failed edit";
}

// The caller's reference keeps the property object alive after the set is destroyed. From then on
// a write does nothing and stays silent, while reading the text throws.
TEST_F(GaugeValuePropertyTest, APropertyOutlivingItsSetIsInert)
{
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    m_set.reset();
    const std::uint32_t before = steps();
    property->setValueText(kelm::String(L"42"));
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    EXPECT_EQ(steps(), before);
    try {
        (void)property->valueText();
        // Reaching this line means the read returned normally, which would hide that the value can
        // no longer be had.
        FAIL() << "nothing thrown";
    } catch (const kelm::ObjectExpiredException& e) {
        EXPECT_EQ(e.message().toUtf8(), "Object Expired");
    }
}

// Here the set lives on and the gauge goes. The property does not keep its gauge alive: it reports
// itself detached and ignores edits, and the item stays unchanged.
TEST_F(GaugeValuePropertyTest, APropertyOfAGoneGaugeIsDetached)
{
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    m_gauge.reset();
    EXPECT_TRUE(property->isDetached());
    property->setValueText(kelm::String(L"42"));
    EXPECT_FALSE(item().hasValue(VID_COUNT));
}

// Three gauges start at 5 (default), 40 (stored) and 5 (default). Setting 40 on the selection
// writes the first and third under a single step and passes over the second.
TEST_F(GaugeValuePropertyTest, AMultiSelectionEditWritesOnlyTheDifferingGaugesInOneStep)
{
    kelm::RCPtr<SetupItem> second = m_page->item()->insertChild(TID_GAUGE, -1);
    kelm::RCPtr<SetupItem> third = m_page->item()->insertChild(TID_GAUGE, -1);
    auto gauge2 = std::make_shared<TestGauge>(m_gauges.get(), second);
    auto gauge3 = std::make_shared<TestGauge>(m_gauges.get(), third);
    // This write adds its own undo step, so the step count is taken only after the whole setup is
    // done.
    gauge2->setValue(gauge2->count, 40);
    gauge3->reload();
    // Each gauge binds its count into a set of its own. These two are locals, so they are
    // destroyed before TearDown removes the model they point to.
    kelm::Properties set2(m_model.get());
    kelm::Properties set3(m_model.get());
    kelm::RCPtr<kelm::Property> p1 = m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    kelm::RCPtr<kelm::Property> p2 = gauge2->addVidProperty(set2, gauge2->count, percent(), described(L"Count"));
    kelm::RCPtr<kelm::Property> p3 = gauge3->addVidProperty(set3, gauge3->count, percent(), described(L"Count"));
    // The list includes p1 itself, although the multi-property is made through p1.
    const std::array<kelm::Property*, 3> members{p1.get(), p2.get(), p3.get()};
    kelm::RCPtr<kelm::Property> multi = p1->makeMultiProperty(members);
    ASSERT_NE(multi, nullptr);
    const std::uint32_t before = steps();
    const auto revisionOf = [](SetupItem& i) { return i.valueHash(VID_COUNT); };
    const std::uint64_t secondHash = revisionOf(*second);
    multi->setValueText(kelm::String(L"40"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 40);
    EXPECT_EQ(setuptest::number16(*third, VID_COUNT), 40);
    EXPECT_EQ(revisionOf(*second), secondHash);
    // A single undo takes back both writes. The second gauge keeps its 40, which came from an
    // earlier step.
    m_history->undo();
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    EXPECT_FALSE(third->hasValue(VID_COUNT));
    EXPECT_EQ(setuptest::number16(*second, VID_COUNT), 40);
}

// An enumeration byte the table does not know is kept as it is and shows as empty text; a text
// the table does not know takes the table's default value.
TEST_F(GaugeValuePropertyTest, EnumerationsKeepUnknownBytesAndMapUnknownTextsToTheDefault)
{
    // A separate setting object, not one of the gauge's members. It starts as Left so that the
    // load below visibly replaces it.
    VidProperty<VID_DIRECTION, kelm::Direction, std::uint8_t> direction{kelm::Direction::Left};
    const std::uint8_t unknown = 200;
    // Writes the raw byte straight into the item, because a text edit could not produce a value
    // outside the table.
    item().setValue(VID_DIRECTION, &unknown, 1);
    ASSERT_TRUE(m_gauge->loadValue(direction));
    EXPECT_EQ(static_cast<int>(direction.value), 200);
    kelm::RCPtr<kelm::Property> property =
        m_gauge->addVidProperty(*m_set, direction, kelm::EnumPolicy<kelm::Direction>{}, described(L"Direction"));
    EXPECT_EQ(property->valueText().toUtf8(), "");
    EXPECT_EQ(item().storedValueTP<std::uint8_t>(VID_DIRECTION).value_or(0), 200) << "reading changes nothing";

    struct Case
    {
        const wchar_t* text;
        std::uint8_t stored;
    };
    // "down" matches in lower case and gives 3. "Sideways" and the empty text match nothing and
    // give 0, the default, which the last check shows as "Right".
    const std::array<Case, 4> cases{{{L"Up", 2}, {L"down", 3}, {L"Sideways", 0}, {L"", 0}}};
    for (const Case& c : cases) {
        property->setValueText(kelm::String(c.text));
        // A missing value reads as 99, so it cannot pass for the expected 0.
        EXPECT_EQ(item().storedValueTP<std::uint8_t>(VID_DIRECTION).value_or(99), c.stored)
            << kelm::String(c.text).toUtf8();
    }
    EXPECT_EQ(property->valueText().toUtf8(), "Right");
}

// An edit that every selected gauge already holds changes nothing; one that the first member
// holds still reaches the members that differ (the framework asks every member, not only the
// first), in one step.
TEST_F(GaugeValuePropertyTest, AMultiSelectionEditThatEveryGaugeHoldsChangesNothing)
{
    kelm::RCPtr<SetupItem> second = m_page->item()->insertChild(TID_GAUGE, -1);
    auto gauge2 = std::make_shared<TestGauge>(m_gauges.get(), second);
    gauge2->reload();
    // Both gauges hold 40 before the multi-property is made, so the selection starts out uniform.
    m_gauge->setValue(m_gauge->count, 40);
    gauge2->setValue(gauge2->count, 40);
    kelm::Properties set2(m_model.get());
    kelm::RCPtr<kelm::Property> p1 = m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), described(L"Count"));
    kelm::RCPtr<kelm::Property> p2 = gauge2->addVidProperty(set2, gauge2->count, percent(), described(L"Count"));
    const std::array<kelm::Property*, 2> members{p1.get(), p2.get()};
    kelm::RCPtr<kelm::Property> multi = p1->makeMultiProperty(members);
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(multi->isValueUniform());
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    multi->setValueText(kelm::String(L"40"));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(reports(), reportsBefore);

    // This edit is a step of its own, so the count is taken again after it. The values are now 40
    // and 5.
    gauge2->setValue(gauge2->count, 5);
    const std::uint32_t split = steps();
    EXPECT_FALSE(multi->isValueUniform());
    // The first member already holds 40 and the second holds 5, so only the second is written,
    // still as one named step.
    multi->setValueText(kelm::String(L"40"));
    ASSERT_EQ(steps(), split + 1);
    EXPECT_EQ(stepName(split), "Set Count to 40");
    EXPECT_EQ(setuptest::number16(*second, VID_COUNT), 40);
    EXPECT_TRUE(multi->isValueUniform());
}

// A descriptor that forbids several objects makes no multi-property.
TEST_F(GaugeValuePropertyTest, ANoMultiEditDescriptorOffersNothingForASelection)
{
    auto single = kelm::makePropertyDescription(kelm::String(L"test/single"), kelm::String(L"Single"), kelm::String());
    // Both properties share this description, so the flag applies to each of them.
    single->flags = kelm::PropertyDescription::NoMultiEdit;
    kelm::RCPtr<SetupItem> second = m_page->item()->insertChild(TID_GAUGE, -1);
    auto gauge2 = std::make_shared<TestGauge>(m_gauges.get(), second);
    kelm::Properties set2(m_model.get());
    kelm::RCPtr<kelm::Property> p1 = m_gauge->addVidProperty(*m_set, m_gauge->count, percent(), single);
    kelm::RCPtr<kelm::Property> p2 = gauge2->addVidProperty(set2, gauge2->count, percent(), single);
    const std::array<kelm::Property*, 2> members{p1.get(), p2.get()};
    // The refusal comes back as a null pointer, so callers must test the result before using it.
    EXPECT_EQ(p1->makeMultiProperty(members), nullptr);
}

} // namespace
