// Short texts read through a buffer on the stack must read exactly as the value interface's
// own read: absent and empty values, texts at and around the buffer's length, texts beyond
// every characters' single unit, and a stored NUL that ends the text.
#include "channels/setup_textread.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

TEST(TextRead, ReadsAsTheValueInterfaceReads)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(9);
    const auto repeated = [](std::size_t count, const wchar_t* tail) {
        return std::wstring(count, L'x') + tail;
    };
    struct Case
    {
        const char* what;
        std::optional<std::wstring> stored;   // none: the value is absent
        bool longText;                        // too long for a short-text value id
    };
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"empty", std::wstring(), false},
        {"short", L"Oil", false},
        {"beyond ASCII", L"\u00d6l \u00b0C \u2713 \U0001F6E2", false},
        {"one under the buffer", repeated(126, L"\u00e9"), false},
        {"the buffer's length", repeated(127, L"\u00e9"), false},
        {"one over the buffer", repeated(128, L"\u00e9"), false},
        {"twice the buffer", repeated(255, L"\u00e9"), true},
        {"long", repeated(2000, L"\U0001F6E2"), true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::uint16_t vid : {VID_NAME, VID_MATH_FUNCTION_SRC}) {
            if (c.longText && vid == VID_NAME)
                continue;
            SCOPED_TRACE(vid);
            kelm::RCPtr<SetupItem> item;
            {
                const kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
                item = kelm::RCPtr<SetupItem>(setup->setupItem()->appendChild(TID_MATHS).get());
                if (c.stored) {
                    ASSERT_TRUE(item->setString(vid, kelm::String(*c.stored)));
                }
            }
            ++made;
            const kelm::String read = readText(*item, vid);
            EXPECT_EQ(read, item->getString(vid));
            EXPECT_EQ(read.toStdWString(), c.stored.value_or(std::wstring()));
            // The view reads the same; only a text without room in the buffer goes without.
            ShortTextBuffer buffer;
            if (const std::optional<std::wstring_view> view = readShortText(*item, vid, buffer))
                EXPECT_EQ(std::wstring(*view), read.toStdWString());
            else
                EXPECT_GE(read.length() + 1, buffer.size());
        }
    }
    EXPECT_EQ(made, 16);

    // A stored NUL ends the text, for both reads.
    kelm::RCPtr<SetupItem> item;
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
        item = kelm::RCPtr<SetupItem>(setup->setupItem()->appendChild(TID_MATHS).get());
        const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
        ASSERT_TRUE(item->setValue(VID_NAME, bytes, sizeof bytes));
    }
    EXPECT_EQ(readText(*item, VID_NAME), item->getString(VID_NAME));
    EXPECT_EQ(readText(*item, VID_NAME), kelm::String(L"ab"));
    ShortTextBuffer buffer;
    EXPECT_EQ(readShortText(*item, VID_NAME, buffer), std::optional<std::wstring_view>(L"ab"));
}
