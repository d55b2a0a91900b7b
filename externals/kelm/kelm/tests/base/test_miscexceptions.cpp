/*
 * Checks the message texts of kelm's exceptions, which of those texts go through the process-wide
 * text hook, and which base types catch them. The fixture clears the hook around its tests, and
 * the one that needs translated texts installs a German hook before it builds its exceptions. The
 * JSON tests at the end use no fixture and compare only what() and the base types.
 */
#include "data/kelm_jsonexception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using kelm::String;

namespace {

// Every test starts and ends without a text hook, as the process does.
class MiscExceptions : public ::testing::Test
{
protected:
    // The hook sits in one shared instance, so it is cleared before as well as after: one left
    // behind by earlier code in the process would change the texts expected here.
    void SetUp() override { kelm::textHookInstance().remove(); }
    void TearDown() override { kelm::textHookInstance().remove(); }

    void installGermanHook()
    {
        // The lambda captures nothing and ignores its pointer argument, so null will do.
        kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String {
            if (text == L"Invalid variant type")
                return L"Ungültiger Variantentyp";
            // The hook is asked for the pattern before the numbers go in, so the translation has
            // to keep %1 and %2.
            if (text == L"Parse failed at line: %1, column: %2")
                return L"Fehler in Zeile %1, Spalte %2";
            // The prefix exposes a text that should not have been looked up: it would arrive as
            // "de:Object Expired".
            return L"de:" + text;
        });
    }
};

} // namespace

TEST_F(MiscExceptions, FixedTexts)
{
    EXPECT_EQ(kelm::OperationAbortedException().message(), L"Operation Aborted");
    EXPECT_EQ(kelm::ObjectExpiredException().message(), L"Object Expired");
    EXPECT_EQ(kelm::VariantTypeException().message(), L"Invalid variant type");
    EXPECT_EQ(kelm::PropertyError(String(L"Gauge Font: Property not convertable to variant")).message(),
              L"Gauge Font: Property not convertable to variant");
    EXPECT_STREQ(kelm::ObjectExpiredException().what(), "Object Expired");
}

TEST_F(MiscExceptions, DomXmlExceptionNamesLineAndColumn)
{
    EXPECT_EQ(kelm::DomXmlException(12, 5).message(), L"Parse failed at line: 12, column: 5");
    // The numbers are written as given, so a negative line is neither clamped nor dropped.
    EXPECT_EQ(kelm::DomXmlException(-1, 0).message(), L"Parse failed at line: -1, column: 0");
    EXPECT_EQ(kelm::DomXmlException(String(L"ready text")).message(), L"ready text");
}

TEST_F(MiscExceptions, OnlyTheTranslatedTextsPassThroughTheHook)
{
    installGermanHook();
    EXPECT_EQ(kelm::VariantTypeException().message(), L"Ungültiger Variantentyp");
    EXPECT_EQ(kelm::DomXmlException(12, 5).message(), L"Fehler in Zeile 12, Spalte 5");
    EXPECT_EQ(kelm::ObjectExpiredException().message(), L"Object Expired");
    EXPECT_EQ(kelm::OperationAbortedException().message(), L"Operation Aborted");
}

TEST_F(MiscExceptions, CaughtThroughTheirBases)
{
    EXPECT_THROW(throw kelm::VariantTypeException(), kelm::Exception);
    EXPECT_THROW(throw kelm::ObjectExpiredException(), kelm::Exception);
    EXPECT_THROW(throw kelm::DomXmlException(1, 1), kelm::Exception);
    EXPECT_THROW(throw kelm::PropertyError(String(L"x")), kelm::Exception);
    EXPECT_THROW(throw kelm::OperationAbortedException(), kelm::Exception);

    const kelm::ObjectExpiredException original;
    const kelm::ObjectExpiredException copy = original;
    EXPECT_EQ(copy.message(), L"Object Expired");
}

TEST(JsonException, WhatNamesTheClass)
{
    struct Case
    {
        // Strings rather than pointers, because what() points into a temporary exception that is
        // gone once the table is built.
        std::string want;
        std::string got;
    } cases[] = {
        {"JsonInvalidType", kelm::JsonInvalidType().what()},
        {"JsonUnhandledType", kelm::JsonUnhandledType().what()},
        {"JsonUnhandledValueType", kelm::JsonUnhandledValueType().what()},
        {"bad token", kelm::JsonException("bad token").what()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);

    EXPECT_THROW(throw kelm::JsonInvalidType(), kelm::JsonException);
    EXPECT_THROW(throw kelm::JsonUnhandledType(), kelm::JsonException);
    EXPECT_THROW(throw kelm::JsonUnhandledValueType(), std::runtime_error);
}

TEST(JsonException, SessionErrorKeepsItsText)
{
    // A type not derived from std::runtime_error would pass this handler by and fail the test.
    try {
        throw Obsidia5::Exception("Failed to create session");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to create session");
    }
}
