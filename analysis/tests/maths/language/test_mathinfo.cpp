/*
 * Checks the built-in constants of the maths language, the lookup that tries a MathInfo's own
 * constants first, and how maths exceptions build their messages. The first two tests share no
 * state. The last one installs a translation in the shared text hook, so it must remove it before
 * another test reads a message.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/language/vlx_mathvalue.h"

#include "base/kelm_stringarg.h"

#include <gtest/gtest.h>

using kelm::String;
using vlx::MathConstant;
using vlx::MathValue;

TEST(MathConstants, BuiltinTable)
{
    const auto constants = vlx::builtinMathConstants();
    // The size has to hold before the loop, which indexes constants by the positions of the
    // expected list.
    ASSERT_EQ(constants.size(), 5u);
    const std::vector<std::pair<const wchar_t*, MathValue>> expected = {
        {L"PI", MathValue::real(3.141592653589793)},
        {L"PHI", MathValue::real(1.618033988749895)},
        {L"E", MathValue::real(2.718281828459045)},
        {L"true", MathValue::integer(1)},
        {L"false", MathValue::integer(0)},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(constants[i].name, String(expected[i].first));
        EXPECT_EQ(constants[i].value, expected[i].second);
        EXPECT_TRUE(constants[i].text.empty());
    }
    EXPECT_EQ(constants[0].value.kind, 27);
    EXPECT_EQ(constants[3].value.kind, 25);
    EXPECT_EQ(constants[4].value.payload, 0u);
    EXPECT_EQ(MathValue{}.kind, 0);
}

TEST(MathInfo, OwnConstantsComeBeforeTheBuiltinOnesByExactName)
{
    const kelm::RCPtr<vlx::MathInfo> info = kelm::makeRC<vlx::MathInfo>();
    // The own PI is the integer 3, so a hit on it cannot be confused with the built-in real
    // 3.14159.
    info->setConstants({{L"PI", MathValue::integer(3), L"rough"}, {L"gear", MathValue::unsignedInteger(6), {}}});

    const MathConstant* pi = info->findConstant(L"PI");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->value, MathValue::integer(3));
    const MathConstant* phi = info->findConstant(L"PHI");
    ASSERT_NE(phi, nullptr);
    EXPECT_EQ(phi->value.asReal(), 1.618033988749895);
    EXPECT_NE(info->findConstant(L"gear"), nullptr);
    // Case matters, and a prefix is not the name.
    EXPECT_EQ(info->findConstant(L"pi"), nullptr);
    EXPECT_EQ(info->findConstant(L"gea"), nullptr);
    EXPECT_EQ(info->findConstant(L"True"), nullptr);

    EXPECT_EQ(info->functions().get(), nullptr);
    EXPECT_EQ(info->units(), nullptr);
    EXPECT_TRUE(info->channels().empty());
}

TEST(MathExceptions, TemplateIsTranslatedBeforeTheArgumentsFillIt)
{
    EXPECT_EQ(vlx::MathVMInvalidArgument(L"sqrt").message(), String(L"Invalid argument passed to sqrt"));
    // The argument holds a %1 of its own, which must survive: inserted text is not searched for
    // placeholders again.
    EXPECT_EQ(vlx::MathVMException(L"Recursive channel reference [%0]", {L"a%1"}).message(),
              String(L"Recursive channel reference [a%1]"));
    EXPECT_EQ(vlx::MathVMException(L"%1 before %0", {L"first", L"second"}).message(), String(L"second before first"));

    // The destructor takes the hook out however the scope is left, so no later test sees
    // translated messages.
    struct HookRemoval
    {
        ~HookRemoval() { kelm::textHookInstance().remove(); }
    } removal;
    // The lookup key still contains %0. Had the argument been filled in first, the hook would get
    // "sqrt" in the text and find no match.
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String {
        return text == String(L"Invalid argument passed to %0") ? String(L"Ungültiges Argument für %0") : text;
    });
    EXPECT_EQ(vlx::MathVMInvalidArgument(L"sqrt").message(), String(L"Ungültiges Argument für sqrt"));
    const kelm::Exception& base = vlx::MathVMInvalidArgument(L"sqrt");
    EXPECT_NE(dynamic_cast<const vlx::MathVMException*>(&base), nullptr);
}
