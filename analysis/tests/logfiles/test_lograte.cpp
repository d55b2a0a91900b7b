#include "logfiles/vlx_lograte.h"

#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace vlx;

namespace {

RateSpec ms(std::int64_t count)
{
    return {RateSpec::Fixed, count, 1000};
}

// A base model filled by the test, recording the signals of the filling.
class RecordingModel : public LogRateModel
{
public:
    explicit RecordingModel(std::vector<std::string>& log)
    {
        rowsInserted.connect([&log](const kelm::ModelIndex&, int first, int last) {
            log.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
        rowsRemoved.connect([&log](const kelm::ModelIndex&, int first, int last) {
            log.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        changed.connect([&log](const kelm::ModelSelection& selection) {
            if (selection.isEmpty())
                log.push_back("reset");
        });
    }

    using LogRateModel::fillRows;

    RateSpec rateForSetting(const LogRateSetting&) const override { return RateSpec::undefined(); }
    kelm::RCPtr<LogRateModel> clone() const override { return nullptr; }
};

std::vector<std::string> rowTexts(const LogRateModel& model)
{
    std::vector<std::string> texts;
    for (const LogRateItem& row : model.rows())
        texts.push_back(row.text.toUtf8());
    return texts;
}

} // namespace

TEST(LogRateModel, FreshBaseModelAndItsFilling)
{
    std::vector<std::string> log;
    RecordingModel model(log);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()), L"Rate");
    EXPECT_TRUE(model.timeBase().equals(ms(1)));

    model.fillRows({LogRateItem::make(RateSpec::Off, 0, 1, 1000), LogRateItem::make(RateSpec::Fixed, 0, 5, 1000)});
    EXPECT_EQ(log, (std::vector<std::string>{"inserted 0-1", "reset"}));
    log.clear();
    model.fillRows({LogRateItem::make(RateSpec::Fixed, 0, 7, 1000)});
    EXPECT_EQ(log, (std::vector<std::string>{"removed 0-1", "inserted 0-0", "reset"}));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText), model.rowAt(0).text);
}

TEST(LogRateModel, EffectiveRateOfAnItem)
{
    EXPECT_TRUE(LogRateItem::make(RateSpec::Fixed, 0, 5, 1000).effectiveRate().equals(ms(5)));
    EXPECT_TRUE(LogRateItem::make(RateSpec::Fixed, 4, 5, 1000).effectiveRate().equals(ms(20)));
    EXPECT_EQ(LogRateItem::make(RateSpec::Fixed, 4, 0, 1000).effectiveRate().kind, RateSpec::Off);
    EXPECT_EQ(LogRateItem::make(RateSpec::Variable, 4, 5, 1000).effectiveRate(), RateSpec::ofKind(RateSpec::Variable));
    const LogRateItem item = LogRateItem::defaultItem();
    EXPECT_EQ(item.kind, RateSpec::Fixed);
    EXPECT_EQ(item.multiplier, 0);
    EXPECT_TRUE(item.effectiveRate().equals(ms(1)));
    EXPECT_EQ(item.text, RateSpec(ms(1)).text());
}

TEST(LogRateModel, ZQ9Rows)
{
    LogRateModelZQ9 model;
    ASSERT_EQ(model.rowCount(), 18);
    const std::vector<std::string> texts = rowTexts(model);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string>{"OFF", "1 KHz", "500 Hz", "200 Hz"}));
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
              (std::vector<std::string>{"1 min", "2 min", "5 min"}));
    EXPECT_EQ(model.rowAt(0).kind, RateSpec::Off);
    for (int row = 1; row < 18; ++row) {
        EXPECT_EQ(model.rowAt(row).kind, RateSpec::Fixed);
        EXPECT_EQ(model.rowAt(row).unitsPerSecond, 1000000);
        EXPECT_EQ(model.rowAt(row).multiplier, 0);
    }
    EXPECT_TRUE(model.rowAt(17).effectiveRate().equals(ms(300000)));
}

TEST(LogRateModel, NearestRateOnZQ9)
{
    LogRateModelZQ9 model;
    const struct
    {
        RateSpec asked;
        RateSpec nearest;
    } cases[] = {
        {ms(3), ms(2)},
        {{RateSpec::Fixed, 500, 1000000}, ms(1)},
        {ms(400000), ms(300000)},
        {ms(10), ms(10)},
        {{RateSpec::Fixed, 1, 100}, ms(10)},   // the same interval in other terms
        {ms(29999), ms(10000)},
    };
    for (const auto& c : cases) {
        const RateSpec got = model.nearestRate(c.asked);
        EXPECT_TRUE(got.equals(c.nearest)) << c.asked.value << "/" << c.asked.unitsPerSecond << " gave " << got.value
                                           << "/" << got.unitsPerSecond;
    }
}

TEST(LogRateModel, NearestRateWithoutFixedRowsIsUndefined)
{
    std::vector<std::string> log;
    RecordingModel model(log);
    model.fillRows({LogRateItem::make(RateSpec::Off, 0, 1, 1000)});
    EXPECT_EQ(model.nearestRate(ms(5)).kind, RateSpec::Undefined);
}

TEST(LogRateModel, SettingsOfZQ9AndYK35)
{
    LogRateModelZQ9 zq9;
    EXPECT_EQ(zq9.rateForSetting({0, 0}).kind, RateSpec::Off);
    EXPECT_TRUE(zq9.rateForSetting({100000, 0}).equals(ms(10)));
    EXPECT_TRUE(zq9.rateForSetting({~0ULL, 0}).equals(ms(300000)));
    EXPECT_FALSE(zq9.settingIntervalAtLeast({0, 0}));
    EXPECT_TRUE(zq9.settingIntervalAtLeast({100000, 10000000}));
    EXPECT_FALSE(zq9.settingIntervalAtLeast({100000, 10000001}));

    LogRateModelYK35 yk35;
    ASSERT_EQ(yk35.rowCount(), 17);
    EXPECT_EQ(yk35.rowAt(0).kind, RateSpec::Off);
    EXPECT_EQ(yk35.rowAt(16).multiplier, 1000);
    for (const std::uint64_t setting : {0ULL, 1ULL, 123456789ULL})
        EXPECT_TRUE(yk35.rateForSetting({setting, 0}).equals(ms(1000))) << setting;
}

TEST(LogRateModel, LookUpsByRateAndText)
{
    LogRateModelZQ9 model;
    EXPECT_EQ(model.indexOfRate(ms(5)).row(), 3);
    EXPECT_EQ(model.indexOfRate({RateSpec::Fixed, 5000, 1000000}).row(), 3);
    EXPECT_FALSE(model.indexOfRate(ms(3)).isValid());
    EXPECT_EQ(model.itemForRate(ms(5)).text, model.rowAt(3).text);
    const LogRateItem fallback = model.itemForRate(ms(3));
    EXPECT_TRUE(fallback.effectiveRate().equals(ms(1)));
    EXPECT_EQ(fallback.multiplier, 0);

    const LogRateItem unknown = model.itemForText(L"no such rate");
    EXPECT_EQ(unknown.kind, RateSpec::Fixed);
    EXPECT_TRUE(unknown.effectiveRate().equals(ms(1)));
    const LogRateItem second = model.itemForText(model.rowAt(1).text);
    EXPECT_EQ(second.text, model.rowAt(1).text);
    EXPECT_EQ(second.interval, model.rowAt(1).interval);
    EXPECT_EQ(second.unitsPerSecond, model.rowAt(1).unitsPerSecond);
    EXPECT_TRUE(model.itemForText(L"1 khz").effectiveRate().equals(ms(1)));   // exact text only
    EXPECT_EQ(model.itemForText(L"1 khz").unitsPerSecond, 1000);
}

TEST(LogRateModel, CloneIsIndependent)
{
    LogRateModelYK35 source;
    const kelm::RCPtr<LogRateModel> copy = source.clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(dynamic_cast<LogRateModelYK35*>(copy.get()), nullptr);
    EXPECT_EQ(rowTexts(*copy), rowTexts(source));
    EXPECT_TRUE(copy->timeBase().equals(source.timeBase()));
    EXPECT_EQ(copy->columnTitle(0, kelm::ModelIndex::invalid()), L"Rate");

    const std::vector<std::string> before = rowTexts(source);
    copy->setTimeBase(ms(2));
    EXPECT_TRUE(copy->timeBase().equals(ms(2)));
    EXPECT_TRUE(copy->rowAt(16).effectiveRate().equals(ms(2000)));
    EXPECT_EQ(copy->rowAt(16).text, RateSpec(ms(2000)).text());
    EXPECT_EQ(rowTexts(source), before);
    EXPECT_TRUE(source.timeBase().equals(ms(1)));

    const kelm::RCPtr<LogRateModel> zq9 = LogRateModelZQ9().clone();
    EXPECT_NE(dynamic_cast<LogRateModelZQ9*>(zq9.get()), nullptr);
    EXPECT_EQ(zq9->rowCount(), 18);
}

TEST(LogRateModel, SetTimeBaseOnlyWhenItChanges)
{
    LogRateModelYK35 model;
    int resets = 0;
    model.changed.connect([&resets](const kelm::ModelSelection& selection) { resets += selection.isEmpty(); });
    model.setTimeBase({RateSpec::Fixed, 1000, 1000000});   // one millisecond in other units
    EXPECT_EQ(resets, 0);
    model.setTimeBase({RateSpec::Fixed, 1, 100});
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(model.rowAt(1).effectiveRate().equals(ms(10)));
    EXPECT_TRUE(model.rateForSetting({}).equals(ms(10000)));
    EXPECT_EQ(model.rowAt(0).kind, RateSpec::Off);
    // The rows of a fixed list keep their intervals.
    LogRateModelZQ9 fixed;
    const std::vector<std::string> texts = rowTexts(fixed);
    fixed.setTimeBase(ms(7));
    EXPECT_EQ(rowTexts(fixed), texts);
}

TEST(LogRateModel, NearestRateWalksTheRowsAsTheyStand)
{
    std::vector<std::string> log;
    RecordingModel model(log);
    // Not in order, with off rows and another kind (its interval 1/1 s) among them.
    model.fillRows({LogRateItem::make(RateSpec::Off, 0, 1, 1000), LogRateItem::make(RateSpec::Fixed, 0, 5, 1000),
                    LogRateItem::make(RateSpec::Variable, 0, 1, 1), LogRateItem::make(RateSpec::Fixed, 0, 20, 1000),
                    LogRateItem::make(RateSpec::Off, 0, 1, 1000), LogRateItem::make(RateSpec::Fixed, 0, 10, 1000)});
    const struct
    {
        RateSpec asked;
        RateSpec nearest;
    } cases[] = {
        {ms(1), ms(5)},                                  // none faster: the first slower row
        {ms(5), ms(5)},
        {ms(7), ms(5)},                                  // the variable row (1 s) is slower
        {{RateSpec::Fixed, 3, 1}, ms(10)},               // 3 s: no slower row, the last one
        {ms(15), ms(5)},
        {RateSpec::ofKind(RateSpec::Variable), RateSpec::ofKind(RateSpec::Variable)},
        {{RateSpec::Fixed, std::numeric_limits<std::int64_t>::max(), 1}, ms(10)},
        {{RateSpec::Fixed, 5, 0}, ms(10)},               // no units: the longest of all
        {{RateSpec::Fixed, -5, 1000}, ms(5)},
    };
    for (const auto& c : cases) {
        const RateSpec got = model.nearestRate(c.asked);
        EXPECT_EQ(got.kind, c.nearest.kind) << c.asked.value << "/" << c.asked.unitsPerSecond;
        EXPECT_TRUE(got.equals(c.nearest)) << c.asked.value << "/" << c.asked.unitsPerSecond << " gave " << got.value
                                           << "/" << got.unitsPerSecond;
    }
}

TEST(LogRateModel, ZQ9RowTextsAndLookUps)
{
    LogRateModelZQ9 model;
    const wchar_t* const texts[] = {L"OFF", L"1 KHz", L"500 Hz", L"200 Hz"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(model.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText), texts[row]) << row;
    EXPECT_EQ(model.rowAt(15).text, L"1 min");
    EXPECT_EQ(model.rowAt(16).text, L"2 min");
    EXPECT_EQ(model.rowAt(17).text, L"5 min");

    EXPECT_EQ(model.indexOfRate(ms(2)).row(), 2);
    EXPECT_EQ(model.indexOfRate({RateSpec::Fixed, 2000, 1000000}).row(), 2);
    EXPECT_FALSE(model.indexOfRate(ms(3)).isValid());
    EXPECT_EQ(model.indexOfRate(RateSpec::ofKind(RateSpec::Off)).row(), 0);
    const LogRateItem unknown = model.itemForRate(ms(3));
    EXPECT_EQ(unknown.kind, RateSpec::Fixed);
    EXPECT_TRUE(unknown.effectiveRate().equals(ms(1)));
    EXPECT_EQ(model.itemForText(L"500 hz").text, L"1 KHz");   // texts compare exactly
    EXPECT_EQ(model.itemForText(L"500 Hz").interval, 2000);
    EXPECT_EQ(model.itemForText(L"").text, LogRateItem::defaultItem().text);
}

TEST(LogRateModel, YK35RowsAreMultiplesOfTheTimeBase)
{
    LogRateModelYK35 model;
    const std::int64_t multipliers[] = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(model.rowAt(i + 1).effectiveRate().equals(ms(multipliers[i]))) << i;
    const kelm::RCPtr<LogRateModel> copy = model.clone();
    copy->setTimeBase({RateSpec::Fixed, 1, 10000});
    EXPECT_TRUE(copy->rowAt(16).effectiveRate().equals(ms(100)));
    EXPECT_TRUE(copy->rateForSetting({5, 0}).equals(ms(100)));
    EXPECT_EQ(copy->rowAt(0).kind, RateSpec::Off);
    EXPECT_TRUE(model.rowAt(16).effectiveRate().equals(ms(1000)));
    EXPECT_TRUE(model.timeBase().equals(ms(1)));
}
