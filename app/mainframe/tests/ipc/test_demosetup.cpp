// The line of "demosetup.txt" that names the setup a first run opens.
#include "ipc/mainframe_demosetup.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// The number of U+FFFD expected follows one rule: a sequence that was valid until it was cut gives
// one, and a byte that can neither start nor continue a sequence gives one of its own. So E6 97 at
// the end gives one, while ED A0 80 gives three, because A0 may not follow ED in UTF-8.
TEST(DemoSetupLine, FirstLineDecodedAsUtf8)
{
    struct Case
    {
        const char* name;
        std::string_view bytes;
        const wchar_t* want;
    } cases[] = {
        {"one line", "/home/u/Documents/setups/demo.ksm"sv, L"/home/u/Documents/setups/demo.ksm"},
        {"lines after the first", "demo.ksm\nsecond.ksm\n"sv, L"demo.ksm"},
        {"CR LF line end", "demo.ksm\r\nsecond.ksm"sv, L"demo.ksm"},
        {"lone CR stays", "de\rmo.ksm\n"sv, L"de\rmo.ksm"},
        {"CR at the end without LF stays", "demo.ksm\r"sv, L"demo.ksm\r"},
        {"only CR before LF goes", "demo.ksm\r\r\n"sv, L"demo.ksm\r"},
        {"empty file", ""sv, L""},
        {"empty first line", "\ndemo.ksm"sv, L""},
        {"blanks are part of the path", " demo.ksm \n"sv, L" demo.ksm "},
        {"two-byte sequence", "Fahrzeug \xC3\xBC.ksm"sv, L"Fahrzeug \u00FC.ksm"},
        {"three-byte sequence", "\xE6\x97\xA5.ksm"sv, L"\u65E5.ksm"},
        {"invalid byte", "a\xFF.ksm"sv, L"a\uFFFD.ksm"},
        {"sequence cut by the line end", "a\xC3\nb"sv, L"a\uFFFD"},
        {"sequence cut by the end", "a\xE6\x97"sv, L"a\uFFFD"},
        {"encoded surrogate", "a\xED\xA0\x80"sv, L"a\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::demoSetupLine(c.bytes), kelm::String(c.want)) << c.name;
}

// F0 9F 9A 97 is one character, so the line counts '/', that character and the four of ".ksm": 1 +
// 1 + 4 = 6. This holds only where wchar_t has room for a whole code point.
TEST(DemoSetupLine, FourByteSequenceIsOneCharacter)
{
    const kelm::String line = mainframe::demoSetupLine("/\xF0\x9F\x9A\x97.ksm\n"sv);
    // A shorter line has to end the test here, because line[1] is read next.
    ASSERT_EQ(line.length(), 6u);
    EXPECT_EQ(static_cast<std::uint32_t>(line[1].GetValue()), 0x1F697u);
}

TEST(DemoSetupLine, MalformedSequencesBecomeReplacementCharactersOnly)
{
    // However many U+FFFD a malformed sequence gives, none of its bytes may come through as a
    // character of its own: an overlong '/' must not become a separator.
    for (const std::string bytes : {"\xC0\xAF", "\xE0\x80\xAF", "\xF8\x88\x80\x80\x80", "\xF4\x90\x80\x80"}) {
        const kelm::String line = mainframe::demoSetupLine(bytes);
        // An empty line would let the loop below pass without looking at a single character.
        EXPECT_FALSE(line.empty());
        for (const wxUniChar ch : line)
            EXPECT_EQ(static_cast<std::uint32_t>(ch.GetValue()), 0xFFFDu) << bytes.size();
    }
    EXPECT_EQ(mainframe::demoSetupLine("\r\n"), kelm::String());
}

} // namespace
