#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelm::String;

namespace {

// Fills the template through a real chain, so the links hand their values over in order.
String applyArgs(const String& text, const std::vector<String>& args)
{
    switch (args.size()) {
    case 1:
        return text.arg(args[0]);
    case 2:
        return text.arg(args[0]).arg(args[1]);
    case 3:
        return text.arg(args[0]).arg(args[1]).arg(args[2]);
    default:
        throw std::logic_error("applyArgs takes one to three arguments");
    }
}

String takesString(const String& text)
{
    return text;
}

} // namespace

TEST(StringArg, Placeholders)
{
    struct Case
    {
        String text;
        std::vector<String> args;
        String want;
    } cases[] = {
        {L"%0%%", {L"50"}, L"50%"},
        {L"%12", {L"A", L"B"}, L"A2"},
        {L"%{12}", {L"A", L"B"}, L"A"},
        {L"%2 %1", {L"A", L"B"}, L"B A"},
        {L"%1 %2", {L"A", L"B"}, L"A B"},
        {L"Converting: \"%1\" to type: %2", {L"abc", L"int"}, L"Converting: \"abc\" to type: int"},
        {L"%0 and %0", {L"A"}, L"A and A"},
        {L"%3-%7-%5", {L"A", L"B", L"C"}, L"A-C-B"},            // distinct numbers in ascending order
        {L"%0 %1 %2", {L"A", L"B"}, L"A B 2"},                  // missing argument: "%" dropped
        {L"%0%5%1", {L"A"}, L"A51"},
        {L"%0", {L"A", L"B", L"C"}, L"A"},                      // surplus arguments ignored
        {L"% %0", {L"A"}, L" 0"},                               // the scan stops at "% "
        {L"%x %0 %%", {L"A"}, L"x 0 %"},
        {L"%{}", {L"A"}, L"A"},
        {L"<%{1x}>", {L"A"}, L"<A>"},                           // braced numbers are not checked
        {L"a%{1", {L"A"}, L"aA"},                               // runs to the end without "}"
        {L"%0 %{4294967295} %1", {L"A", L"B"}, L"A {4294967295} 1"},   // negative ends it
        {L"100%", {L"A"}, L"100"},
        {L"%%%", {L"A"}, L"%"},
        {L"no placeholders", {L"A"}, L"no placeholders"},
        {String(L"%0\0%0", 5), {L"A"}, L"A"},                   // the template ends at a NUL
        {L"\\\\.\\pipe\\kelm-%0-%%1", {L"42"}, L"\\\\.\\pipe\\kelm-42-%1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyArgs(c.text, c.args), c.want) << c.text.toUtf8();
}

TEST(StringArg, SecondPassFillsEscapedPlaceholder)
{
    const String pipe = String(L"\\\\.\\pipe\\kelm-%0-%%1").arg(7);
    EXPECT_EQ(pipe.arg(L"main"), L"\\\\.\\pipe\\kelm-7-main");
}

TEST(StringArg, ArgumentKeepsItsNulUnits)
{
    const String value(L"a\0b", 3);
    EXPECT_EQ(String(String(L"[%0]").arg(value)), String(L"[a\0b]", 5));
}

TEST(StringArg, ChainOfTenLinks)
{
    EXPECT_EQ(String(L"%0%1%2%3%4%5%6%7%8-%{9}").arg(1).arg(2).arg(3).arg(4).arg(5).arg(6).arg(7).arg(8).arg(9).arg(10),
              L"123456789-10");
}

TEST(StringArg, UsableWhereStringExpected)
{
    EXPECT_EQ(takesString(String(L"%0+%1").arg(1).arg(2)), L"1+2");
    const kelm::InternalException error(String(L"code %0").arg(7));
    EXPECT_EQ(error.message(), L"code 7");
    EXPECT_EQ(String(L"<%0>").arg(String(L"%0!").arg(L"x")), L"<x!>");
    EXPECT_EQ(testing::PrintToString(String(L"%0").arg(L"caf\u00E9")), "caf\xC3\xA9");
}

TEST(StringArg, ArgumentKinds)
{
    struct Case
    {
        String got;
        String want;
    } cases[] = {
        {String(L"%0").arg(String(L"abc")), L"abc"},
        {String(L"%0").arg("caf\xE9"), L"caf\u00E9"},                      // narrow text is ANSI
        {String(L"%0").arg(std::string("\x80 5")), L"\u20AC 5"},
        {String(L"%0").argUtf8("caf\xC3\xA9"), L"caf\u00E9"},
        {String(L"%0").arg(L"wide"), L"wide"},
        {String(L"[%0]").arg(static_cast<const wchar_t*>(nullptr)), L"[]"},
        {String(L"%0").arg(wxString(L"tool")), L"tool"},
        {String(L"%0").arg(std::wstring(L"std")), L"std"},
        {String(L"%0 %1").arg(true).arg(false), L"true false"},
        {String(L"%0").arg(L'x'), L"x"},
        {String(L"%0").arg(std::uint16_t{65535}), L"65535"},
        {String(L"%0").arg(-42), L"-42"},
        {String(L"%0").arg(4294967295u), L"4294967295"},
        {String(L"%0").arg(-9223372036854775807LL - 1), L"-9223372036854775808"},
        {String(L"%0").arg(18446744073709551615ULL), L"18446744073709551615"},
        {String(L"%0").arg(std::int64_t{-5}), L"-5"},
        {String(L"%0").arg(std::size_t{12}), L"12"},
        {String(L"%0").arg(0.1), L"0.1"},
        {String(L"%0").arg(1.0 / 3.0), L"0.3333333333"},
        {String(L"%0").arg(2.5, 'f', 2), L"2.50"},
        {String(L"%0").arg(1234.5, 'E', 2), L"1.23E+03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.want.toUtf8();
}

TEST(StringArg, WidthBaseAndFill)
{
    struct Case
    {
        String got;
        String want;
    } cases[] = {
        {String(L"%0").arg(String(L"abc"), 5), L"  abc"},
        {String(L"%0").arg(String(L"abc"), -5), L"abc  "},
        {String(L"%0").arg(String(L"abc"), 2), L"ab"},
        {String(L"%0").arg(String(L"abc"), 5, L'*'), L"**abc"},
        {String(L"%0").arg(String(L"abc"), 5, '*'), L"**abc"},
        {String(L"%0").arg(String(L"abc"), 4, '\xE9'), L"\u00E9abc"},     // narrow fill by byte value
        {String(L"%0").arg(L"abc", -4, L'.'), L"abc."},
        {String(L"%0").arg(255, 4, 16, '0'), L"00FF"},
        {String(L"%0").arg(255, 4, 16, L'0'), L"00FF"},
        {String(L"%0").arg(-1, 0, 16), L"FFFFFFFF"},
        {String(L"%0").arg(5, -3), L"5  "},
        {String(L"%0").arg(5u, 3, 2, '0'), L"101"},
        {String(L"%0").arg(std::uint16_t{10}, 6, 2, '0'), L"001010"},
        {String(L"%0").arg(8L, 0, 8), L"10"},
        {String(L"%0").arg(255UL, 3, 16), L" FF"},
        {String(L"%0").arg(42LL, 0, 7), L"???42"},
        {String(L"%0").arg(255ULL, 4, 16, '0'), L"00FF"},
        {String(L"%0").arg(3.14159, 8, 'f', 2, '*'), L"****3.14"},
        {String(L"%0").arg(3.14159, -6, 'f', 1), L"3.1   "},
        {String(L"%0").arg(1.5f, 5, 'f', 1, '0'), L"001.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.want.toUtf8();
}

TEST(StringArg, HexDigitsByMagnitude)
{
    struct Case
    {
        std::int64_t value;
        const wchar_t* want;
    } cases[] = {
        {0, L"00"},
        {255, L"FF"},
        {256, L"0100"},
        {65535, L"FFFF"},
        {65536, L"00010000"},
        {4294967295LL, L"FFFFFFFF"},
        {4294967296LL, L"0000000100000000"},
        {-1, L"FFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(L"0x%0").argHex(c.value), String(L"0x") + c.want) << c.value;
        EXPECT_EQ(String(L"%0-%1").arg(1).argHex(c.value), String(L"1-") + c.want) << c.value;
    }
}

// Every test starts and ends without a callback, as the process does.
class TextHook : public ::testing::Test
{
protected:
    void SetUp() override { kelm::textHookInstance().remove(); }
    void TearDown() override { kelm::textHookInstance().remove(); }
};

TEST_F(TextHook, UnchangedWithoutCallback)
{
    EXPECT_EQ(kelm::translate(L"Could not load font file %0"), L"Could not load font file %0");
    EXPECT_EQ(kelm::translate(String(L"a\0b", 3)), String(L"a\0b", 3));
    EXPECT_EQ(kelm::textHookInstance().depth(), 0u);
    EXPECT_EQ(kelm::textHookInstance().ownerThread(), std::thread::id());
}

TEST_F(TextHook, CallbackTranslatesBeforeArguments)
{
    String prefix = L"de:";
    kelm::textHookInstance().install(&prefix, [](void* target, const String& text) {
        return *static_cast<String*>(target) + text;
    });
    EXPECT_EQ(kelm::translate(L"File %0").arg(L"%0"), L"de:File %0");

    kelm::textHookInstance().remove();
    EXPECT_EQ(kelm::translate(L"File"), L"File");
}

struct Visit
{
    std::uint32_t depth;
    bool ownedByCaller;
};

TEST_F(TextHook, CallbackMayTranslateAgain)
{
    std::vector<Visit> visits;
    kelm::textHookInstance().install(&visits, [](void* target, const String& text) {
        auto& seen = *static_cast<std::vector<Visit>*>(target);
        const kelm::TextHook& hook = kelm::textHookInstance();
        seen.push_back({hook.depth(), hook.ownerThread() == std::this_thread::get_id()});
        if (text == L"outer")
            return kelm::translate(L"inner") + L"!";
        return String(L"<") + text + L">";
    });

    EXPECT_EQ(kelm::translate(L"outer"), L"<inner>!");
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].depth, 1u);
    EXPECT_EQ(visits[1].depth, 2u);
    EXPECT_TRUE(visits[0].ownedByCaller);
    EXPECT_TRUE(visits[1].ownedByCaller);
    EXPECT_EQ(kelm::textHookInstance().depth(), 0u);
    EXPECT_EQ(kelm::textHookInstance().ownerThread(), std::thread::id());
}

TEST_F(TextHook, ThrowingCallbackLeavesHookUsable)
{
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String {
        if (text == L"bad")
            throw std::runtime_error("callback failed");
        return text;
    });
    EXPECT_THROW(kelm::translate(L"bad"), std::runtime_error);
    EXPECT_EQ(kelm::textHookInstance().depth(), 0u);

    // The lock must have been released: another thread gets through.
    String fromOther;
    std::thread other([&fromOther] { fromOther = kelm::translate(L"good"); });
    other.join();
    EXPECT_EQ(fromOther, L"good");
}

struct Concurrency
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> wrongDepth{false};
    std::atomic<int> calls{0};
};

TEST_F(TextHook, OneCallbackAtATimeAcrossThreads)
{
    Concurrency state;
    kelm::textHookInstance().install(&state, [](void* target, const String& text) {
        auto& s = *static_cast<Concurrency*>(target);
        if (s.inside.fetch_add(1) != 0)
            s.overlapped = true;
        const kelm::TextHook& hook = kelm::textHookInstance();
        if (hook.depth() != 1 || hook.ownerThread() != std::this_thread::get_id())
            s.wrongDepth = true;
        String result = text;
        for (int i = 0; i < 20; ++i)
            result = result.mid(0, text.length()) + L"!";
        ++s.calls;
        s.inside.fetch_sub(1);
        return result;
    });

    constexpr int Threads = 8;
    constexpr int PerThread = 200;
    std::vector<std::thread> threads;
    std::atomic<int> wrongResults{0};
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t, &wrongResults] {
            const String text = String(L"thread %0").arg(t);
            for (int i = 0; i < PerThread; ++i) {
                if (kelm::translate(text) != text + L"!")
                    ++wrongResults;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(state.calls.load(), Threads * PerThread);
    EXPECT_FALSE(state.overlapped.load());
    EXPECT_FALSE(state.wrongDepth.load());
    EXPECT_EQ(wrongResults.load(), 0);
}

TEST(StringArgHexWidth, FirstLinkAndLaterLinksAgree)
{
    EXPECT_EQ(kelm::String(L"0x%0").argHex(0x7Fu, 4).toString(), L"0x007F");
    EXPECT_EQ(kelm::String(L"%0 %1").arg(1).argHex(0x7Fu, 4).toString(), L"1 007F");
    EXPECT_EQ(kelm::String(L"[%0]").argHex(0x12345u, 2).toString(), L"[12345]");   // never cut
    EXPECT_EQ(kelm::String(L"[%0]").argHex(0xAu, -3).toString(), L"[A00]");
}
