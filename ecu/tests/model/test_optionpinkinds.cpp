// Pin kinds of options: attributes decide when present, otherwise the calibration's option
// groups, whose pin models then show and parse the values.
#include "model/kelmcom_option.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_optionpinkinds.h"

#include <gtest/gtest.h>

#include <memory>

using kelm::NumberValue;
using kelmcom::Option;
using kelmcom::PinKind;

namespace {

// Every option is a PWM option; values show as "P<n>".
class PwmEverywhere : public kelmcom::OptionPinKinds
{
public:
    bool isOutPinOption(const kelmcom::ComType&) const override { return false; }
    bool isA2dOption(const kelmcom::ComType&) const override { return false; }
    bool isPwmOption(const kelmcom::ComType&) const override { return true; }
    bool isSwitchInputOption(const kelmcom::ComType&) const override { return false; }
    // The kind is ignored, so P7 for a raw 7 shows that the text came from this group and not from
    // plain number formatting.
    kelm::String textForValue(PinKind, const NumberValue& value) const override
    {
        return kelm::String(L"P") + kelm::String::number(static_cast<long long>(value.payload()));
    }
    // Accepts the single text P3 and reports the outcome through ok. The returned value is 3
    // either way, so a caller has to go by ok and not by the value.
    NumberValue valueForText(PinKind, const kelm::String& text, bool* ok) const override
    {
        *ok = text == std::wstring(L"P3");
        return NumberValue(3, NumberValue::UInt8);
    }
};

// Holds the pin kinds as a member, so the pointer handed out stays valid as long as the
// calibration itself.
class PinCalibration : public kelmcom::NullCalibration
{
public:
    using NullCalibration::NullCalibration;
    kelmcom::OptionPinKinds* optionPinKinds() override { return &kinds; }
    PwmEverywhere kinds;
};

} // namespace

TEST(OptionPinKinds, AttributesDecideWithoutACalibration)
{
    // The name of the attribute selects the kind and its value switches it on. Besides true and 1,
    // free text such as "yes please" counts as yes, while false gives None. An unrelated attribute
    // set to true selects nothing.
    struct Case
    {
        const wchar_t* attribute;
        const wchar_t* value;
        PinKind want;
    } cases[] = {
        {L"out_pin", L"true", PinKind::OutPin}, {L"a2d_in", L"1", PinKind::A2d},
        {L"pwm_sel", L"yes please", PinKind::Pwm}, {L"swt_in", L"false", PinKind::None},
        {L"other", L"true", PinKind::None},
    };
    for (const auto& c : cases) {
        Option option;
        option.setProperty(c.attribute, c.value);
        EXPECT_EQ(option.pinKind(), c.want) << c.attribute << "=" << c.value;
    }
    // The out_pin attribute gives this option a kind, but with no document there is no calibration
    // whose pin models could format the value, so 3 shows as 3.
    Option option;
    option.setRef(kelmcom::DataRef{0x10, 1, 0});
    option.setProperty(L"out_pin", L"true");
    EXPECT_EQ(option.valueToText(NumberValue(3, NumberValue::UInt8)), std::wstring(L"3"));   // plain
}

TEST(OptionPinKinds, CalibrationGroupsAndPinTexts)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto* option = static_cast<Option*>(document->options.append(std::make_unique<Option>()));
    option->setRef(kelmcom::DataRef{0x10, 1, 0});
    kelm::RefCountedGuardedPtr<PinCalibration> calibration(new PinCalibration(document.get()));
    // The option reaches the pin kinds through its document's active calibration, so this has to
    // come before the checks below.
    document->setActiveCalibration(calibration.get());

    EXPECT_EQ(option->pinKind(), PinKind::Pwm);
    EXPECT_EQ(option->valueToText(NumberValue(7, NumberValue::UInt8)), std::wstring(L"P7"));
    bool ok = false;
    EXPECT_EQ(option->textToValue(L"P3", &ok), NumberValue(3, NumberValue::UInt8));
    EXPECT_TRUE(ok);
    // A bare 3 would parse as a number. Its rejection proves that the pin model does the parsing
    // and that its ok is passed on.
    option->textToValue(L"3", &ok);
    EXPECT_FALSE(ok);

    // An attribute that says no wins over the group.
    option->setProperty(L"pwm_sel", L"0");
    EXPECT_EQ(option->pinKind(), PinKind::None);
    // Locals go in reverse order, so the calibration pointer is released before the document.
    // Clearing it here means the document no longer refers to it by then.
    document->setActiveCalibration(nullptr);
}
