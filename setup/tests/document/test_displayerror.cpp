/*
 * Checks the text and success flag of Display::Error. A message of its own is returned as given;
 * with an empty one the code selects a standard text, and the unlisted codes 10 and -1 both give
 * "Unknown error". Only code 0 of those tried counts as success.
 */
#include "document/setup_displayerror.h"

#include <gtest/gtest.h>

TEST(DisplayError, StandardTextWhenTheCodeCarriesNone)
{
    struct Case
    {
        std::int32_t code;
        const wchar_t* text;
    } cases[] = {
        {Display::Error::Succeeded, L"Succeeded"},
        {Display::Error::Aborted, L"Aborted"},
        {Display::Error::Failed, L"Failed"},
        {Display::Error::DeviceReadError, L"Error reading from device"},
        {Display::Error::DeviceWriteError, L"Error writing to device"},
        {Display::Error::FileReadError, L"Error reading from file"},
        {Display::Error::FileWriteError, L"Error writing to file"},
        {Display::Error::DriverNotOpen, L"Driver is not open"},
        {Display::Error::NoData, L"No data to download"},
        {Display::Error::NotSupported, L"Not supported"},
        {10, L"Unknown error"},
        {-1, L"Unknown error"},
    };
    for (const Case& c : cases) {
        // The empty second member is what makes text() fall back on the code.
        const Display::Error error{c.code, {}};
        EXPECT_EQ(error.text(), kelm::String(c.text)) << c.code;
        EXPECT_EQ(error.succeeded(), c.code == 0) << c.code;
    }
}

TEST(DisplayError, OwnMessageWinsAndDefaultIsSuccess)
{
    EXPECT_EQ((Display::Error{Display::Error::NoData, kelm::String(L"Nothing to download")}).text(),
              kelm::String(L"Nothing to download"));
    // Without arguments the code must start at success, since text() is derived from it.
    const Display::Error fresh;
    EXPECT_TRUE(fresh.succeeded());
    EXPECT_EQ(fresh.text(), kelm::String(L"Succeeded"));
}
