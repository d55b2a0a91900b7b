// The legacy check over setups built in memory: CAN raw sources that no channel reads or that
// several read directly, and maths channels without their formula's source text.
#include "checks/setup_checklegacy.h"
#include "checks/test_checksfixture.h"

#include "model/setup_setupfactory.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The outputs that the check adds are known to the tests only by name, so they are looked up by it
// after each run.
class CheckLegacyTest : public ChecksTest
{
protected:
    // Gives null when no output has this name, which the tests assert against before using the
    // result.
    kelm::RCPtr<SetupItem> named(const std::string& name)
    {
        return channels().findLocalUtf8(TID_OUTPUT, VID_NAME, name.c_str());
    }

    // A CAN source of port 1 named so.
    kelm::RCPtr<SetupItem> canSource(const std::string& name)
    {
        return edit([&] { return kelm::RCPtr<SetupItem>(setup().addChannel(2, kelm::String::fromUtf8(name)).get()); });
    }

    // The notices contain the application's name, so the expected texts are put together with it.
    std::string app() { return applicationName().toUtf8(); }
};

TEST_F(CheckLegacyTest, ASourceNoChannelReadsGetsAnOutputOfAFreeName)
{
    struct Row
    {
        std::vector<std::string> taken;
        std::string added;
    };
    // The source's name is tried first, then the name with " CAN", then that with a number: with
    // RPM and RPM CAN both taken, the output becomes RPM CAN.1.
    for (const Row& each : {Row{{}, "RPM"}, Row{{"RPM"}, "RPM CAN"}, Row{{"RPM", "RPM CAN"}, "RPM CAN.1"}}) {
        open(newSetupModel(DisplayType));
        const kelm::RCPtr<SetupItem> source = quietly([&] {
            for (const std::string& name : each.taken)
                channel(name);
            return canSource("RPM");
        });
        checks().runLegacyCheck();
        const kelm::RCPtr<SetupItem> output = named(each.added);
        ASSERT_NE(output, nullptr) << each.added << ": " << ::testing::PrintToString(texts());
        // Reference 1 is the input, so the added output reads the source that had no reader.
        EXPECT_EQ(output->getReference(1), source);
        // The source is listed as 'RPM - CAN', which is why the plain name RPM can still be free
        // for the output.
        EXPECT_EQ(count("CAN Source 'RPM - CAN' has no outputs.  Added output '" + each.added + "' for correct operation in " +
                        app() + "."),
                  1u)
            << ::testing::PrintToString(texts());
    }
}

TEST_F(CheckLegacyTest, ASourceTwoChannelsReadGetsOneRawOutputBetween)
{
    const auto [source, a, b] = quietly([&] {
        const kelm::RCPtr<SetupItem> made = canSource("Oil");
        const kelm::RCPtr<SetupItem> first = channel("Oil A");
        const kelm::RCPtr<SetupItem> second = channel("Oil B");
        wire(first, 1, made);
        wire(second, 1, made);
        // The source's own name is taken by another channel.
        channel("Oil");
        return std::tuple(made, first, second);
    });
    checks().runLegacyCheck();
    const kelm::RCPtr<SetupItem> raw = named("Oil Source");
    ASSERT_NE(raw, nullptr) << ::testing::PrintToString(texts());
    EXPECT_EQ(raw->getReference(1), source);
    // Reference 65 leads to the output's sensor. A multiplier of 1 and an offset of 0 pass the raw
    // value on unchanged, so the inserted output does not alter what the two channels read.
    const kelm::RCPtr<SetupItem> linear = raw->getReference(65);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->typeId(), TID_SCALAR);
    // The start values are the reverse of the expected ones, so values that were not read cannot
    // match.
    double multiplier = 0;
    double offset = 1;
    EXPECT_TRUE(linear->getValueTP(VID_MULTIPLIER, multiplier));
    EXPECT_TRUE(linear->getValueTP(VID_OFFSET, offset));
    EXPECT_EQ(multiplier, 1.0);
    EXPECT_EQ(offset, 0.0);
    // Both channels now read the inserted output, which leaves it as the only reader of the
    // source.
    EXPECT_EQ(a->getReference(1), raw);
    EXPECT_EQ(b->getReference(1), raw);
    const SetupCheckItem* notice = row("CAN raw source was used directly by multiple outputs.  Inserted raw output 'Oil "
                                       "Source' for correct operation in " +
                                       app() + ".");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->location.item, raw);

    // Each source now has one reader: a second run changes nothing.
    const std::int64_t revision = setup().revision();
    checks().runLegacyCheck();
    EXPECT_EQ(setup().revision(), revision);
}

TEST_F(CheckLegacyTest, AMathsChannelGetsItsSourceTextOnce)
{
    const auto [maths, kept] = quietly([&] {
        const kelm::RCPtr<SetupItem> input = channel("Oil P");
        const kelm::RCPtr<SetupItem> made = channel("Oil Calc", TID_MATHS);
        // One term: the value of input 1.
        const kelm::RCPtr<SetupItem> term = child(sensorOf(made), TID_GROUP);
        // The operator is put on a group below the sensor; the formula's text is left unset, which
        // is the state the check completes.
        put(term, VID_OPERATOR, std::uint16_t{0});
        wire(made, 1, input);
        // A sensor that has its source text already is left alone, even without an equation.
        const kelm::RCPtr<SetupItem> other = channel("Other Calc", TID_MATHS);
        put(child(sensorOf(other), TID_GROUP), VID_OPERATOR, std::uint16_t{0});
        edit([&] { sensorOf(other)->setString(VID_MATH_FUNCTION_SRC, kelm::String(L"$1")); });
        return std::pair(made, other);
    });
    checks().runLegacyCheck();
    const kelm::RCPtr<SetupItem> sensor = sensorOf(maths);
    // Two texts are written to the sensor: the source names the input by number, as $1, while the
    // equation holds the channel's name, Oil P.
    const std::string source = sensor->getString(VID_MATH_FUNCTION_SRC).toUtf8();
    const std::string equation = sensor->getString(VID_LONG_VARSTR).toUtf8();
    EXPECT_NE(source.find("$1"), std::string::npos) << source;
    EXPECT_NE(equation.find("Oil P"), std::string::npos) << equation;
    EXPECT_EQ(count("Math Output 'Oil Calc': updated for interoperability with log analysis software."), 1u)
        << ::testing::PrintToString(texts());
    // Source text alone is enough for the check to pass the channel over, so its equation stays
    // empty and no notice appears.
    EXPECT_TRUE(sensorOf(kept)->getString(VID_LONG_VARSTR).empty());
    EXPECT_THAT(containing("Math Output 'Other Calc'"), IsEmpty());
    // Now that the text is present, a second run has nothing to write and the revision stays the
    // same.
    const std::int64_t revision = setup().revision();
    checks().runLegacyCheck();
    EXPECT_EQ(setup().revision(), revision);
}
