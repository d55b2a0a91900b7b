/*
 * Checks the names the two colour-mode enums carry and the choice lists built from them. Plain
 * numbers are cast to the enums, so values outside the tables are tried along with listed ones.
 * The choice lists are then compared label by label, in order, with the flag that adds Direct both
 * off and on.
 */
#include "gauges/setup_textcolourmodes.h"

#include "model/kelm_enumnames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the labels in list order and checks on the way that textOf() turns each entry's value
// back into its own label, so a comparison of labels also tests the lookup.
template <class E>
std::vector<std::string> labelsOf(const kelm::EnumChoicePolicy<E>& policy)
{
    std::vector<std::string> labels;
    for (const auto& [label, value] : policy.entries) {
        labels.push_back(label.toUtf8());
        EXPECT_EQ(policy.textOf(value), label);
    }
    return labels;
}

TEST(TextColourModes, LabelsByValueAndTheEmptyLabelOutsideTheTable)
{
    const auto& values = kelm::EnumNameTable<ValueColourMode>::instance();
    // The two enums number their modes differently: here 2 is Logic and 3 is Direct, while in
    // TextColourMode 1 is Logic and 2 is Direct. A number from one must not be read as the other.
    const std::pair<int, const char*> cases[] = {{0, "Normal"}, {1, "Limit"}, {2, "Logic"}, {3, "Direct"}, {4, ""}, {-1, ""}};
    for (const auto& [value, label] : cases)
        EXPECT_EQ(values.nameOf(static_cast<ValueColourMode>(value)).toUtf8(), label) << value;
    const auto& texts = kelm::EnumNameTable<TextColourMode>::instance();
    EXPECT_EQ(texts.nameOf(TextColourMode::Direct).toUtf8(), "Direct");
    EXPECT_EQ(texts.nameOf(static_cast<TextColourMode>(3)).toUtf8(), "");
    // Names read back without regard to case; unknown ones give Normal.
    EXPECT_EQ(values.valueOf(kelm::String(L"limit")), ValueColourMode::Limit);
    EXPECT_EQ(values.valueOf(kelm::String(L"Rainbow")), ValueColourMode::Normal);
}

TEST(TextColourModes, TextModeNamesComeFromTheOneTable)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Normal"}, {1, "Logic"}, {2, "Direct"}, {3, ""}, {-1, ""}, {0x7FFFFFFF, ""},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(textModeName(value).toUtf8(), name) << value;
    // The table the gauges' choices come from gives the same names.
    for (const auto& [label, value] : textColourModeChoices(true).entries)
        EXPECT_EQ(textModeName(static_cast<int>(value)), label);
}

TEST(TextColourModes, ChoiceListsKeepThePropertysOrder)
{
    // Logic comes before Limit although its value is higher (2 against 1), so sorting a list by
    // value would break this.
    EXPECT_EQ(labelsOf(valueColourModeChoices(false)), (std::vector<std::string>{"Normal", "Logic", "Limit"}));
    EXPECT_EQ(labelsOf(valueColourModeChoices(true)), (std::vector<std::string>{"Normal", "Logic", "Limit", "Direct"}));
    EXPECT_EQ(labelsOf(textColourModeChoices(false)), (std::vector<std::string>{"Normal", "Logic"}));
    EXPECT_EQ(labelsOf(textColourModeChoices(true)), (std::vector<std::string>{"Normal", "Logic", "Direct"}));
    using enum kelm::ValueColourMode;
    EXPECT_EQ(labelsOf(enumChoices({Normal, Direct}, Normal)), (std::vector<std::string>{"Normal", "Direct"}));
    using kelm::GaugeJustify;
    // Right is given first and stays first: the list keeps the caller's order.
    EXPECT_EQ(labelsOf(enumChoices({GaugeJustify::Right, GaugeJustify::Left}, GaugeJustify::Left)),
              (std::vector<std::string>{"Right", "Left"}));
    // A choice outside the list shows empty and reads back as the default.
    const auto policy = enumChoices({Normal, Direct}, Normal);
    EXPECT_EQ(policy.textOf(Limit).toUtf8(), "");
    EXPECT_EQ(policy.parseText(kelm::String(L"Limit")), Normal);
}

} // namespace
