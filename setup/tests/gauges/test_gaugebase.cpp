// The gauge base over a real setup: geometry kept on the display, one report per operation,
// naming, the value operations and their undo steps, storage events and the setup check.
#include "gauges/test_gaugefixture.h"

#include "document/setup_checkmodel.h"
#include "model/setup_setupfactory.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::Colour;
using gaugetest::GaugeFixture;
using gaugetest::TestGauge;

// Adds nothing to GaugeFixture except a suite name of its own. GoogleTest builds a new fixture
// object for each test, so no gauge, model or history state carries over from one test to the
// next.
class GaugeBaseTest : public GaugeFixture
{
};

// ---- geometry on a 320 x 240 display ----

struct MoveCase
{
    const char* what;
    int width;
    bool rightJustified;
    // Set before the tested move, so that move starts from a known position.
    int startX;
    int moveToX;
    // The expected x as stored in the item. For a right-justified gauge this is the right edge of
    // its box, not the left one.
    int storedX;
};

// Combines the gauge fixture with GoogleTest's parameter interface, so each MoveCase runs as a
// separate test on a freshly built gauge.
class GaugeMoveTest : public GaugeFixture, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(GaugeMoveTest, StoresTheConstrainedPosition)
{
    const MoveCase& c = GetParam();
    // Justification and width come before the moves because the allowed range of x depends on
    // both.
    m_gauge->rightJustified = c.rightJustified;
    m_gauge->setSizeQuietly(c.width, 30);
    m_gauge->setLeft(c.startX);
    m_gauge->setLeft(c.moveToX);
    // The item and the gauge's cached position are checked separately, since a move has to update
    // both to the same constrained value.
    EXPECT_EQ(stored16(VID_POSX), c.storedX) << c.what;
    EXPECT_EQ(m_gauge->storedPosition().x, c.storedX) << c.what;
}

// The limit on the right is the display width less the gauge width, 320 - 30 = 290. A gauge 400
// wide cannot fit at any x, so -50 and 200 stay as given. A right-justified gauge 40 wide with its
// anchor at 10 would begin at -30, so the anchor is moved to 40, where the box begins at 0.
INSTANTIATE_TEST_SUITE_P(Cases, GaugeMoveTest,
                         ::testing::Values(MoveCase{"left of the display", 30, false, 100, -10, 0},
                                           MoveCase{"past the right edge", 30, false, 100, 300, 290},
                                           MoveCase{"wider than the display, left", 400, false, 0, -50, -50},
                                           MoveCase{"wider than the display, right", 400, false, 0, 200, 200},
                                           MoveCase{"right-justified anchor", 40, true, 100, 10, 40}));

TEST_F(GaugeBaseTest, AZeroSizeIsStoredAsOnePixelAndAWideOneAsTheDisplay)
{
    // A size of zero is accepted as a change and is not rejected; the lower bound of one pixel
    // shows in the item after applySize().
    EXPECT_TRUE(m_gauge->setSize(0, 0));
    m_gauge->applySize();
    EXPECT_EQ(stored16(VID_SIZEX), 1);
    EXPECT_EQ(stored16(VID_SIZEY), 1);
    // Only the width exceeds its bound: 500 becomes 320, while 40 is below the display height of
    // 240 and is stored as it is.
    m_gauge->setSize(500, 40);
    m_gauge->applySize();
    EXPECT_EQ(stored16(VID_SIZEX), 320);
    EXPECT_EQ(stored16(VID_SIZEY), 40);
}

TEST_F(GaugeBaseTest, WhileImportingPositionsAndSizesAreStoredUnchanged)
{
    // The flag on the model suspends the constraints. Without it the width of 400 would be stored
    // as 320 and the left of -10, for a gauge of ordinary size, as 0.
    m_model->setImportInProgress(true);
    m_gauge->setSize(400, 500);
    m_gauge->applySize();
    m_gauge->setLeft(-10);
    m_gauge->setTop(300);
    m_model->setImportInProgress(false);
    EXPECT_EQ(stored16(VID_SIZEX), 400);
    EXPECT_EQ(stored16(VID_SIZEY), 500);
    EXPECT_EQ(stored16(VID_POSX), -10);
    EXPECT_EQ(stored16(VID_POSY), 300);
}

TEST_F(GaugeBaseTest, MoveByStopsAtTheEdge)
{
    m_gauge->setLeft(100);
    m_gauge->setTop(100);
    // The gauge is 30 x 30 here. Horizontally 100 + 500 = 600 is cut to 320 - 30 = 290, and
    // vertically 100 - 500 = -400 is cut to 0.
    m_gauge->moveBy({500, -500});
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{290, 0}));
    EXPECT_EQ(stored16(VID_POSX), 290);
    EXPECT_EQ(stored16(VID_POSY), 0);
}

TEST_F(GaugeBaseTest, SetRectangleTakesTheBoxOfAJustifiedGauge)
{
    m_gauge->rightJustified = true;
    // The rectangle gives the visible box, so the anchor has to be derived from it: left 50 plus
    // width 40 is 90. position() goes the other way and returns the left edge, 50.
    m_gauge->setRectangle({{50, 60}, {40, 20}});
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{90, 60})) << "the stored x is the anchor";
    EXPECT_EQ(m_gauge->position(), (GaugePoint{50, 60}));
    EXPECT_EQ(stored16(VID_SIZEX), 40);
    EXPECT_EQ(stored16(VID_SIZEY), 20);
}

TEST_F(GaugeBaseTest, ASingleSizeFollowsTheHeightAndIsStoredAlone)
{
    // With both flags set the gauge has one size, driven by the height. A width is ignored, and a
    // height is written to VID_SIZE while VID_SIZEX and VID_SIZEY stay absent.
    m_gauge->setSingleSize(true, true);
    m_gauge->setWidth(70);
    EXPECT_EQ(m_gauge->size().width, 30) << "the width of a height-sized kind is not set";
    EXPECT_FALSE(item().hasValue(VID_SIZE));
    m_gauge->setHeight(50);
    EXPECT_EQ(m_gauge->size().height, 50);
    EXPECT_EQ(m_gauge->singleSize(), 50);
    EXPECT_EQ(stored16(VID_SIZE), 50);
    EXPECT_FALSE(item().hasValue(VID_SIZEX));
    EXPECT_FALSE(item().hasValue(VID_SIZEY));
}

TEST_F(GaugeBaseTest, AFixedSizeGaugeIgnoresResizing)
{
    m_gauge->setResizable(false);
    // The false result tells the caller that nothing changed. The single setters return no result,
    // so only the unchanged 30 x 30 shows that they were ignored too.
    EXPECT_FALSE(m_gauge->setSize(60, 60));
    m_gauge->setWidth(60);
    m_gauge->setHeight(60);
    EXPECT_EQ(m_gauge->size(), (GaugeSize{30, 30}));
}

TEST_F(GaugeBaseTest, LoadingReadsDefaultsForMissingValuesWithoutTransforms)
{
    // Written straight to the item, past the gauge's own setters, so the out-of-range -40 reaches
    // the storage. Only reload() brings it into the gauge. The y value is left out and reads as 0.
    item().insertValueT(VID_POSX, std::int16_t{-40});
    m_gauge->reload();
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{-40, 0})) << "loading neither constrains nor transforms";
    EXPECT_EQ(m_gauge->size(), (GaugeSize{30, 30})) << "the kind's default size";
    EXPECT_EQ(m_gauge->count.value, 5);
    EXPECT_EQ(m_gauge->background.value, (Colour{1, 2, 3, 0xFF}));
}

// ---- update scopes ----

TEST_F(GaugeBaseTest, NestedScopesGiveOneReportAtTheOuterClose)
{
    // Reports are compared with a count taken at the start of the test, so those sent while the
    // gauge was being built do not matter.
    const std::size_t before = reports();
    m_gauge->beginUpdate();
    m_gauge->beginUpdate();
    m_gauge->notifyChanged();
    m_gauge->notifyChanged();
    // This closes the inner scope only: the depth goes from 2 to 1 and the pending changes are
    // held back. The three notifications in this test then leave as a single report when the depth
    // reaches 0.
    m_gauge->endUpdate();
    m_gauge->notifyChanged();
    EXPECT_EQ(reports(), before);
    m_gauge->endUpdate();
    EXPECT_EQ(reports(), before + 1);

    m_gauge->beginUpdate();
    m_gauge->endUpdate();
    EXPECT_EQ(reports(), before + 1) << "a scope without changes reports nothing";
}

TEST_F(GaugeBaseTest, EndUpdateWithoutAScopeThrowsAndTheDepthStaysZero)
{
    // The exception is caught by hand because its text is checked as well as its type. The depth
    // must not drop to -1, or the next beginUpdate() would bring it to 0 and its changes would not
    // be held back as in a real scope.
    try {
        m_gauge->endUpdate();
        FAIL() << "nothing thrown";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Gauge::endUpdate() mismatch");
    }
    EXPECT_EQ(m_gauge->updateDepth(), 0);
}

TEST_F(GaugeBaseTest, ACompoundOperationReportsOnceAndLeavesItsBracketsClosed)
{
    const std::size_t before = reports();
    // Position and size both change here, yet the listeners get one report because the parts run
    // inside one update scope.
    m_gauge->setRectangle({{10, 10}, {50, 60}});
    EXPECT_EQ(reports(), before + 1);
    m_gauge->refresh();
    EXPECT_EQ(reports(), before + 2);
    EXPECT_EQ(m_gauge->updateDepth(), 0);
    EXPECT_FALSE(m_gauge->isLoading());
    // The three calls test the balance of insert brackets. One is opened and closed, and the
    // second close must throw; had the operations before left a bracket open, that close would
    // have found it and succeeded.
    EXPECT_NO_THROW(m_model->beginInsert());
    EXPECT_NO_THROW(m_model->endInsert());
    EXPECT_THROW(m_model->endInsert(), kelm::InternalException) << "no insert bracket was left open";
}

// Fails after the normal load has run, so the exception leaves load() while reload() still has its
// loading state and scopes open.
class ThrowingLoadGauge : public TestGauge
{
public:
    using TestGauge::TestGauge;
    void load() override
    {
        TestGauge::load();
        throw std::runtime_error("load failed");
    }
};

TEST_F(GaugeBaseTest, AFailedReloadClosesEveryBracket)
{
    // A second gauge on the same item as m_gauge. After the exception the update depth, the
    // loading flag and the model's insert bracket must each be back at rest, otherwise later edits
    // would stay unreported.
    auto gauge = std::make_shared<ThrowingLoadGauge>(m_gauges.get(), gaugeItem());
    EXPECT_THROW(gauge->reload(), std::runtime_error);
    EXPECT_EQ(gauge->updateDepth(), 0);
    EXPECT_FALSE(gauge->isLoading());
    EXPECT_THROW(m_model->endInsert(), kelm::InternalException);
}

// ---- naming ----

TEST_F(GaugeBaseTest, TheNameFollowsTheClassAndDescriptionOffTheAllScreensPage)
{
    // When keepName() is false the name is derived from the class name and the description, and
    // written to the item as well as kept in the gauge.
    EXPECT_FALSE(m_gauge->keepName());
    m_gauge->descriptionText = kelm::String(L"RPM");
    m_gauge->updateName();
    const std::string expected = m_gauge->className().toUtf8() + ": RPM";
    EXPECT_EQ(m_gauge->name().toUtf8(), expected);
    EXPECT_EQ(setuptest::nameOf(item()), expected);
    m_gauge->descriptionText = kelm::String(L"Speed");
    // The description changed without a call to updateName(), so it is refresh() that derives the
    // name again.
    m_gauge->refresh();
    EXPECT_EQ(m_gauge->name().toUtf8(), m_gauge->className().toUtf8() + ": Speed");
}

TEST_F(GaugeBaseTest, OnTheAllScreensPageAGivenNameSurvivesRefreshes)
{
    // Rebuilds the fixture on page 0, the all-screens page, where keepName() is true. The
    // description set below must then not replace the given name.
    build(0);
    EXPECT_TRUE(m_gauge->keepName());
    m_gauge->setName(kelm::String(L"Mine"));
    m_gauge->descriptionText = kelm::String(L"RPM");
    m_gauge->refresh();
    EXPECT_EQ(m_gauge->name().toUtf8(), "Mine");
}

TEST_F(GaugeBaseTest, AnEmptyNameTakesTheDefaultAndTheClassNameIsNeverEmpty)
{
    m_gauge->setName(kelm::String(L"Given"));
    // An empty string does not clear the name: setName() puts defaultName() in its place.
    m_gauge->setName(kelm::String());
    EXPECT_EQ(m_gauge->name(), m_gauge->defaultName());
    EXPECT_FALSE(m_gauge->className().empty());
}

TEST_F(GaugeBaseTest, TheNameOfAnItemIsTheDefaultWhenTheKindDescribesNothing)
{
    // The gauge has no description text here, so defaultName() falls back on the name held by the
    // item.
    item().setString(VID_NAME, kelm::String(L"Stored"));
    EXPECT_EQ(m_gauge->defaultName().toUtf8(), "Stored");
}

TEST_F(GaugeBaseTest, UniqueNamesCountUpWithoutSeparator)
{
    m_gauge->uniqueName(kelm::String(L"Bar"));
    EXPECT_EQ(m_gauge->name().toUtf8(), "Bar");
    // Both gauges belong to one model, where "Bar" is already taken. The counter starts at 1 and
    // is appended directly, which gives "Bar1" and not "Bar 1".
    auto second = std::make_shared<TestGauge>(m_gauges.get(), gaugeItem());
    second->uniqueName(kelm::String(L"Bar"));
    EXPECT_EQ(second->name().toUtf8(), "Bar1");
}

TEST_F(GaugeBaseTest, SaveDepthOrderThatTheStorageRefusesNamesGaugeAndOrder)
{
    m_gauge->setName(kelm::String(L"Needle"));
    // The result is one more than the order passed in: 7 gives 8. The gauge accepts the order in
    // memory, and only saveDepthOrder() finds that the storage cannot place the item there.
    EXPECT_EQ(m_gauge->setDepthOrder(7), 8);
    try {
        m_gauge->saveDepthOrder();
        FAIL() << "nothing thrown";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message().toUtf8(), "Failed to set depth order on \"Needle\" to 7");
    }
    // Order 0 can be stored, which shows that the failed save did not leave the gauge unable to
    // save again.
    m_gauge->setDepthOrder(0);
    EXPECT_NO_THROW(m_gauge->saveDepthOrder());
}

// ---- value operations ----

// The base's own setting follows the item like the kinds' settings do, so a stored "not
// visible" is what the property shows and changes.
TEST_F(GaugeBaseTest, TheVisibleSettingLoadsWithTheBase)
{
    m_gauge->reload();
    EXPECT_TRUE(m_gauge->visible.value) << "missing: the default";
    const std::uint8_t hidden = 0;
    // Stored directly, so the gauge still holds its old value until the reload.
    item().setValue(VID_VISIBLE, &hidden, 1);
    m_gauge->reload();
    EXPECT_FALSE(m_gauge->visible.value);
    EXPECT_TRUE(m_gauge->setValue(m_gauge->visible, true));
    // The fallback 9 is neither of the two bytes expected for a flag, so a missing value fails the
    // check and cannot pass for a stored 1.
    EXPECT_EQ(item().storedValueTP<std::uint8_t>(VID_VISIBLE).value_or(9), 1);
}

TEST_F(GaugeBaseTest, StoredValuesReadInTheirBindingsType)
{
    // The values are written with their raw widths, past the gauge, so that the reload alone
    // decides how the bytes are read. The byte 2 must read as true.
    const std::uint8_t two = 2;
    item().setValue(VID_BOOL, &two, 1);
    item().insertValueT(VID_RT_X_CENTRE, std::int16_t{-1});
    item().insertValueT(VID_COUNT, std::uint16_t{0xFFFF});
    m_gauge->reload();
    EXPECT_TRUE(m_gauge->flag.value) << "any non-zero byte is true";
    EXPECT_EQ(m_gauge->centre.value, -1);
    EXPECT_EQ(m_gauge->count.value, 65535);

    // A second binding on the same id with a signed type. The stored bytes 0xFFFF read as 65535
    // through the unsigned setting above and as -1 through this one.
    VidProperty<VID_COUNT, std::int16_t> signedCount{0};
    EXPECT_TRUE(m_gauge->loadValue(signedCount));
    EXPECT_EQ(signedCount.value, -1) << "the same bytes under a signed binding";

    // After the reload the cached flag is already true, and setting true again would compare equal
    // and write nothing. Clearing the cache forces the write, which replaces the stored byte 2
    // with 1.
    m_gauge->flag.value = false;
    m_gauge->setValue(m_gauge->flag, true);
    std::uint8_t byte = 0;
    ASSERT_TRUE(item().getValue(VID_BOOL, &byte, 1));
    EXPECT_EQ(byte, 1);
}

TEST_F(GaugeBaseTest, ASetComparesFirstAndWritesOneStepWithOneReport)
{
    // Fills the cache with the default 5, as the item holds no count. The set to 5 below therefore
    // equals the cache and writes nothing, although the value is missing in the item.
    m_gauge->reload();
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    EXPECT_FALSE(m_gauge->setValue(m_gauge->count, 5)) << "the default is the cached value";
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(reports(), reportsBefore);

    EXPECT_TRUE(m_gauge->setValue(m_gauge->count, 9));
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 9);
    EXPECT_EQ(steps(), before + 1);
    // Steps are indexed from zero, so the count taken before the edit is also the index of the
    // step the edit adds.
    EXPECT_EQ(stepName(before), "Gauge Property Change");
    EXPECT_EQ(reports(), reportsBefore + 1);
}

// The set compares all four bytes, so an alpha change is written; the stored word is the same,
// so the setup records no change and no empty step is left in the history.
TEST_F(GaugeBaseTest, AColourDifferingOnlyInAlphaIsWrittenAsTheSameWordAndReadsBackOpaque)
{
    m_gauge->setValue(m_gauge->background, Colour{0x12, 0x34, 0x56, 0xFF});
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    EXPECT_TRUE(m_gauge->setValue(m_gauge->background, Colour{0x12, 0x34, 0x56, 0x80}));
    EXPECT_EQ(reports(), reportsBefore + 1);
    EXPECT_EQ(steps(), before);
    // Red lies in the lowest byte, then green, then blue: 0x12, 0x34 and 0x56 give 0x563412. Alpha
    // has no place in the word, which is why 0x80 is lost and the reload yields 0xFF.
    EXPECT_EQ(item().storedValueTP<std::uint32_t>(VID_BK_RGB).value_or(0), 0x563412U);
    m_gauge->reload();
    EXPECT_EQ(m_gauge->background.value, (Colour{0x12, 0x34, 0x56, 0xFF}));

    GaugeColour member{0x12, 0x34, 0x56, 0xFF};
    // setColour() works on a member passed by the caller and not on a property, but stores the
    // same layout: 0xAA, 0xBB, 0xCC become 0xCCBBAA.
    m_gauge->setColour(VID_LINE_RGB, member, Colour{0xAA, 0xBB, 0xCC, 0x00});
    EXPECT_EQ(item().storedValueTP<std::uint32_t>(VID_LINE_RGB).value_or(0), 0xCCBBAAU);
}

TEST_F(GaugeBaseTest, AWrongWidthThrowsWritesNothingAndClosesTheScope)
{
    // Binds a four-byte type to an id whose stored width is two bytes. The width is checked at run
    // time, on writing and on reading.
    VidProperty<VID_COUNT, std::uint32_t> wide{0};
    const std::uint32_t before = steps();
    try {
        m_gauge->setValue(wide, 7U);
        FAIL() << "nothing thrown";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message().toUtf8(), "ValueInterface::insertValueT: incorrect sizeof");
    }
    // The exception must come before any byte is stored, and the undo scope opened by the set must
    // close without leaving an empty step.
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    EXPECT_THROW(m_gauge->loadValue(wide), kelm::InternalException);
    // One byte is refused as well: the width has to match exactly, not merely fit.
    EXPECT_THROW(m_gauge->setValueU8(VID_COUNT, 1), kelm::InternalException);
    EXPECT_EQ(steps(), before);
    // The next edit opens a step of its own: no macro was left open.
    m_gauge->setValue(m_gauge->count, 3);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(m_gauge->updateDepth(), 0);
}

// The write of a compound change compares with what is stored, not with the cached value.
TEST_F(GaugeBaseTest, StoreValueComparesWithTheItemAndFollowsIt)
{
    VidProperty<VID_COUNT, std::uint16_t> limited{3, VidClamp<10>};
    {
        // The inner block ends the undo scope, and with it the step, before steps() is read below.
        const kelm::SetupUndoScope scope = m_gauge->propertyUndoScope();
        EXPECT_TRUE(m_gauge->storeValue(limited, 3)) << "a missing value is always written";
    }
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 3);
    const std::uint32_t before = steps();
    EXPECT_FALSE(m_gauge->storeValue(limited, 3));
    EXPECT_EQ(steps(), before);
    item().insertValueT(VID_COUNT, std::uint16_t{7});
    // Now the cache (50), the item (7) and the last value stored through the gauge (3) all differ.
    // Storing 7 returns false, which only a comparison with the item can explain, and the cache
    // then moves from 50 to 7.
    limited.value = 50;
    EXPECT_FALSE(m_gauge->storeValue(limited, 7)) << "equal to the stored value";
    EXPECT_EQ(limited.value, 7) << "the setting follows the item";
    // The property's clamp turns 99 into 10 first. As 10 differs from the stored 7 it is written,
    // and the cache takes the clamped value, not the 99.
    EXPECT_TRUE(m_gauge->storeValue(limited, 99));
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 10) << "adjusted before it is stored";
    EXPECT_EQ(limited.value, 10);
}

TEST_F(GaugeBaseTest, RealsCompareWithNaNAlwaysDiffering)
{
    double member = 1.5;
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    // The new value equals the member, so the call ends before a step or a report, even though
    // nothing is stored under VID_MIN yet.
    m_gauge->setReal(VID_MIN, member, 1.5);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(reports(), reportsBefore);
    // By the floating-point rules NaN is unequal to everything, itself included. Both NaN calls
    // therefore pass the comparison and send one report each.
    m_gauge->setReal(VID_MIN, member, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(steps(), before + 1);
    m_gauge->setReal(VID_MIN, member, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(reports(), reportsBefore + 2) << "a NaN never equals the cached NaN, so it is written again";
    EXPECT_TRUE(std::isnan(item().storedValueTP<double>(VID_MIN).value_or(0.0)));
}

TEST_F(GaugeBaseTest, ResizingReportsOnce)
{
    const std::size_t before = reports();
    // No applySize() is needed here: the single setters write the new extent to the item
    // themselves.
    m_gauge->setWidth(80);
    EXPECT_EQ(reports(), before + 1);
    m_gauge->setHeight(90);
    EXPECT_EQ(reports(), before + 2);
    EXPECT_EQ(stored16(VID_SIZEX), 80);
    EXPECT_EQ(stored16(VID_SIZEY), 90);
}

TEST_F(GaugeBaseTest, ATextIsWrittenOnlyWhenItDiffers)
{
    // The first call changes the text and may add a step, so the count is taken only after it.
    m_gauge->setText(m_gauge->text, kelm::String(L"Hello"));
    const std::uint32_t before = steps();
    m_gauge->setText(m_gauge->text, kelm::String(L"Hello"));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(item().getString(VID_VARSTR).toUtf8(), "Hello");
}

TEST_F(GaugeBaseTest, AFontWithAnotherOffsetMovesTheGaugeSoTheTextStays)
{
    m_gauge->setLeft(100);
    m_gauge->setTop(100);
    kelm::GaugeFont member;
    member.name = kelm::String(L"Sans");
    member.size = 12;
    member.offsetX = 2;
    member.offsetY = 3;
    kelm::GaugeFont font = member;
    font.offsetX = 5;
    font.offsetY = 1;
    // The gauge moves by the old offset minus the new one: 100 + 2 - 5 = 97 and 100 + 3 - 1 = 102.
    // Position plus offset stays at 102 and 103, so the text does not shift on the display. The
    // member takes the new font in the same call.
    m_gauge->setFont(member, font, gaugeItem());
    EXPECT_EQ(member, font);
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{97, 102}));
    EXPECT_EQ(stored16(VID_POSX), 97);
    EXPECT_EQ(stored16(VID_POSY), 102);

    kelm::GaugeFont invalid = font;
    invalid.size = 0;
    const std::uint32_t before = steps();
    m_gauge->setFont(member, invalid, gaugeItem());
    EXPECT_EQ(member, font) << "a font of size 0 is ignored";
    EXPECT_EQ(steps(), before);
}

TEST_F(GaugeBaseTest, AntiAliasingDefaultDeletesTheValue)
{
    // Three states are kept in one optional byte: no value means Default, zero means No and any
    // other byte means Yes.
    EXPECT_EQ(m_gauge->antiAliasing(), kelm::YesNoDefault::Default);
    m_gauge->setAntiAliasing(kelm::YesNoDefault::Yes);
    EXPECT_EQ(m_gauge->antiAliasing(), kelm::YesNoDefault::Yes);
    // The newest step has the index steps() - 1.
    EXPECT_EQ(stepName(steps() - 1), "Change Gauge AA Setting");
    const std::uint8_t seven = 7;
    item().setValue(VID_ENABLE_AA_SHAPE, &seven, 1);
    EXPECT_EQ(m_gauge->antiAliasing(), kelm::YesNoDefault::Yes) << "any non-zero byte";
    m_gauge->setAntiAliasing(kelm::YesNoDefault::No);
    EXPECT_EQ(m_gauge->antiAliasing(), kelm::YesNoDefault::No);
    // Default has no byte of its own. Choosing it has to remove the value, or the item would go on
    // reading as Yes or No.
    m_gauge->setAntiAliasing(kelm::YesNoDefault::Default);
    EXPECT_FALSE(item().hasValue(VID_ENABLE_AA_SHAPE));
    EXPECT_EQ(m_gauge->antiAliasing(), kelm::YesNoDefault::Default);
}

TEST_F(GaugeBaseTest, ARepairWritesOutsideTheHistoryAndKeepsTheSetupUnmodified)
{
    // Checked first, because the later check for an unmodified setup would prove nothing about the
    // repair otherwise.
    ASSERT_FALSE(m_model->isModified());
    // The callback receives the item and writes to it directly, while repairValue() keeps the
    // write out of the undo history and off the modified flag.
    m_gauge->repairValue([](SetupItem& gaugeItem) { gaugeItem.insertValueT(VID_COUNT, std::uint16_t{2}); });
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 2);
    EXPECT_FALSE(m_model->isModified());
    EXPECT_EQ(steps(), 0U);
}

// ---- storage events and identity ----

TEST_F(GaugeBaseTest, ItsOwnValueWritesDoNotReloadButOtherChangesDo)
{
    const int before = m_gauge->loads;
    m_gauge->setValue(m_gauge->count, 8);
    // Storage events are queued and reach the gauge only on a flush. Without this call the
    // unchanged load count would prove nothing.
    m_model->flushNodeEvents();
    EXPECT_EQ(m_gauge->loads, before) << "an event about its own item";
    // A new child below the gauge's item is a change of structure and not one of the gauge's own
    // value writes, so it must lead to a reload.
    gaugeItem()->insertChild(TID_GROUP, -1);
    m_model->flushNodeEvents();
    EXPECT_GT(m_gauge->loads, before) << "a child group of the item changed";
}

// Undo and redo post the same events as the gauge's own writes; the gauge must still take
// them up, or a later set back to the undone value compares equal and writes nothing.
TEST_F(GaugeBaseTest, UndoAndRedoReloadTheGaugeSoALaterSetStillWrites)
{
    m_gauge->reload();
    const std::uint32_t before = steps();
    ASSERT_TRUE(m_gauge->setValue(m_gauge->count, 8));
    // Delivers the event of the gauge's own write now, so that a higher load count after the undo
    // can come only from the undo.
    m_model->flushNodeEvents();
    const int loadsAfterSet = m_gauge->loads;

    m_history->undo();
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    // No flush comes between the undo and this check: the gauge must already have taken up the
    // change when undo() returns.
    EXPECT_EQ(m_gauge->count.value, 5) << "the default of the missing value";
    EXPECT_GT(m_gauge->loads, loadsAfterSet);

    m_history->redo();
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 8);
    EXPECT_EQ(m_gauge->count.value, 8);

    m_history->undo();
    ASSERT_EQ(m_gauge->count.value, 5);
    const int loadsAfterUndo = m_gauge->loads;
    EXPECT_TRUE(m_gauge->setValue(m_gauge->count, 8)) << "the undone value is written again";
    m_model->flushNodeEvents();
    EXPECT_EQ(setuptest::number16(item(), VID_COUNT), 8);
    // A new edit after an undo discards the step that could have been redone, so the count is one
    // above the start and not two.
    EXPECT_EQ(steps(), before + 1) << "one step, the undone one dropped";
    EXPECT_EQ(m_gauge->loads, loadsAfterUndo) << "its own write still does not reload it";

    m_history->undo();
    EXPECT_FALSE(item().hasValue(VID_COUNT));
    EXPECT_EQ(m_gauge->count.value, 5);
    // steps() goes down again with an undo, so it tells how many steps are in effect.
    EXPECT_EQ(steps(), before);
}

TEST_F(GaugeBaseTest, ADetachedGaugeStopsListening)
{
    m_gauge->removeFromSetup();
    // Delivers the events queued by the removal. The gauge object itself lives on, held by
    // m_gauge, and has to cope with having no place in the setup.
    m_model->flushNodeEvents();
    EXPECT_TRUE(m_gauge->isDetached());
    EXPECT_EQ(m_gauge->properties().flatList().rowCount(kelm::ModelIndex()), 0) << "no properties when detached";
}

TEST_F(GaugeBaseTest, SharedFromItemNeedsASharedOwner)
{
    // The item serves as a key: a gauge answers with a shared pointer to itself for its own item
    // and with null for another one.
    EXPECT_EQ(m_gauge->sharedFromItem(gaugeItem()), m_gauge);
    EXPECT_EQ(m_gauge->sharedFromItem(m_page->item()), nullptr);
    // The item matches, but an object on the stack has no shared owner, so a shared pointer to it
    // cannot be made and std::bad_weak_ptr is thrown.
    TestGauge unshared(m_gauges.get(), gaugeItem());
    EXPECT_THROW(unshared.sharedFromItem(gaugeItem()), std::bad_weak_ptr);
}

TEST_F(GaugeBaseTest, AGoneGaugeReadsNullThroughGuardedPointers)
{
    kelm::GuardedPtr<Gauge> watched(m_gauge.get());
    EXPECT_EQ(watched.get(), m_gauge.get());
    // The guarded pointer does not keep its target alive. It can read null only if this reset
    // destroyed the gauge, so the check also shows that the gauge model holds no owning pointer to
    // it.
    m_gauge.reset();
    EXPECT_EQ(watched.get(), nullptr);
}

TEST_F(GaugeBaseTest, AGroupReferenceEventAsksTheModelToRegroupTheGauge)
{
    const kelm::RCPtr<SetupItemImpl> pageItem = m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0);
    const kelm::RCPtr<SetupItemImpl> group = pageItem->appendChild(TID_GAUGE);
    group->setString(VID_NAME, kelm::String(L"Group"));
    kelm::Uuid uuid(kelm::Uuid::Create);
    group->setUuid(uuid);
    // Delivers the events from creating the group before the handler is connected, so the requests
    // recorded later come from the reference.
    m_model->flushNodeEvents();

    // Plain pointers are enough, since they are only compared, and they do not prolong the life of
    // the gauge or the item.
    std::vector<std::pair<Gauge*, SetupItem*>> requests;
    m_gauges->regroupRequested.connect([&](std::shared_ptr<Gauge> gauge, kelm::RCPtr<SetupItem> groupItem) {
        requests.emplace_back(gauge.get(), groupItem.get());
    });
    auto* impl = dynamic_cast<SetupItemImpl*>(gaugeItem().get());
    ASSERT_NE(impl, nullptr);
    ASSERT_TRUE(impl->setXrefReference(Gauge::GroupReference, *group));
    m_model->flushNodeEvents();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().first, m_gauge.get());
    // Only the last request is checked, as one change of the reference may lead to more than one.
    EXPECT_EQ(requests.back().second, group.get());
    EXPECT_EQ(m_gauge->groupUuid(), uuid);

    // A parent that is the group already: nothing to move.
    TestGauge parent(m_gauges.get(), group);
    // The gauge now has a parent whose item is the group that its reference names.
    m_gauge->setParent(&parent);
    requests.clear();
    // The reference is set, cleared and set again, with a value write in between, and one flush
    // delivers the lot. It ends where it began, so no request may name the group. Requests with
    // another target are allowed, since clearing the reference may ask for a move out of the
    // group.
    impl->setXrefReference(Gauge::GroupReference, *group);
    item().insertValueT(VID_COUNT, std::uint16_t{1});
    impl->clearXrefReference(Gauge::GroupReference);
    impl->setXrefReference(Gauge::GroupReference, *group);
    m_model->flushNodeEvents();
    for (const auto& request : requests)
        EXPECT_NE(request.second, group.get()) << "no request to move under the parent it has";
    EXPECT_EQ(m_gauge->parentGauge(), &parent);
}

TEST_F(GaugeBaseTest, WithoutAGroupTheUuidIsNil)
{
    EXPECT_EQ(m_gauge->groupUuid(), kelm::Uuid());
}

// ---- life cycle ----

TEST_F(GaugeBaseTest, AddingWritesTheKindNameAndSizeWithOneReport)
{
    const kelm::RCPtr<SetupItem> fresh = m_page->item()->insertChild(TID_GAUGE, -1);
    auto added = std::make_shared<TestGauge>(m_gauges.get(), fresh);
    added->setSize(40, 20);
    const std::size_t before = reports();
    // The kind, the name and the size are written to an item that had none of them. These writes
    // share one update scope, so they add up to one report.
    added->addToSetup({{15, 25}, {40, 20}});
    EXPECT_EQ(reports(), before + 1);
    EXPECT_EQ(setuptest::number16(*fresh, VID_GAUGE), 7);
    EXPECT_EQ(setuptest::nameOf(*fresh), added->className().toUtf8());
    EXPECT_EQ(fresh->storedValueTP<std::int16_t>(VID_SIZEX).value_or(0), 40);
    EXPECT_EQ(fresh->storedValueTP<std::int16_t>(VID_SIZEY).value_or(0), 20);
    EXPECT_FALSE(added->isLoading());
}

// Records the name of each call in order. A call to regenerateObsidiaUuids() would appear as
// "uuids" and break the comparison, so the test also shows that copying does not make it.
class RecordingCopy : public GaugeCopyData
{
public:
    void beginGroup() override { calls.push_back("begin"); }
    void addItem(const kelm::RCPtr<SetupItem>& item) override
    {
        calls.push_back("item");
        items.push_back(item.get());
    }
    void endGroup() override { calls.push_back("end"); }
    void regenerateObsidiaUuids() override { calls.push_back("uuids"); }

    std::vector<std::string> calls;
    std::vector<SetupItem*> items;
};

TEST_F(GaugeBaseTest, CopyingHandsOverTheItemInAGroup)
{
    RecordingCopy copy;
    m_gauge->copyToClipboard(copy);
    EXPECT_EQ(copy.calls, (std::vector<std::string>{"begin", "item", "end"}));
    EXPECT_EQ(copy.items, (std::vector<SetupItem*>{gaugeItem().get()}));
    TestGauge root(m_gauges.get(), kelm::RCPtr<SetupItem>());
    // A gauge without an item must not even open the group, or the copy would hold an empty one.
    RecordingCopy none;
    root.copyToClipboard(none);
    EXPECT_TRUE(none.calls.empty()) << "a gauge without item copies nothing";
}

// Covers the three answers a kind can give to a format: throw for text it cannot use, return false
// when nothing changes, and return true once it has taken the text.
class FormatGauge : public TestGauge
{
public:
    using TestGauge::TestGauge;
    bool assignFormat(const kelm::String& text) override
    {
        if (text == kelm::String(L"bad"))
            throw kelm::PropertyError(kelm::String(L"bad format"));
        if (text == format)
            return false;
        format = text;
        return true;
    }
    kelm::String formatText() const override { return format; }
    kelm::String format;
};

TEST_F(GaugeBaseTest, AFormatTheKindTakesIsStoredAndARejectedOneWritesNothing)
{
    auto gauge = std::make_shared<FormatGauge>(m_gauges.get(), gaugeItem());
    gauge->setFormat(kelm::String(L"%.1f"));
    EXPECT_EQ(item().getString(VID_FORMAT).toUtf8(), "%.1f");
    const std::uint32_t before = steps();
    // assignFormat() returns false here, which makes setFormat() stop before it opens an undo
    // step.
    gauge->setFormat(kelm::String(L"%.1f"));
    EXPECT_EQ(steps(), before) << "no change reported by the format";
    // The exception passes through to the caller, with the last good format still in the item.
    EXPECT_THROW(gauge->setFormat(kelm::String(L"bad")), kelm::PropertyError);
    EXPECT_EQ(item().getString(VID_FORMAT).toUtf8(), "%.1f");
    EXPECT_EQ(steps(), before);
}

// ---- setup check ----

TEST_F(GaugeBaseTest, TheCheckMovesAGaugeBackOnceAndReportsAfterPageAndName)
{
    // Written directly, because setLeft() would have cut it to 290. The reload takes 300 over
    // unchanged, which leaves the check something to correct.
    item().insertValueT(VID_POSX, std::int16_t{300});
    m_gauge->reload();
    m_gauge->setName(kelm::String(L"Speed"));
    PassiveSetupCheckModel checks;
    m_gauge->checkSetup(checks);
    // The first check moved the gauge to 320 - 30 = 290 in memory, so the second finds it inside
    // the display and adds no message.
    m_gauge->checkSetup(checks);
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_EQ(checks.messages()[0].text.toUtf8(),
              "Screen 1: Speed: Position constrained to fit gauge inside the display area");
    EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Information);
    EXPECT_EQ(checks.messages()[0].item.get(), gaugeItem().get());
    EXPECT_EQ(m_gauge->storedPosition().x, 290);
    EXPECT_EQ(stored16(VID_POSX), 300) << "the fix-up is in memory only";
}

TEST_F(GaugeBaseTest, MessagesCarryTheirSeverity)
{
    m_gauge->setName(kelm::String(L"G"));
    PassiveSetupCheckModel checks;
    m_gauge->addCheckError(checks, kelm::String(L"e"));
    m_gauge->addCheckWarning(checks, kelm::String(L"w"));
    m_gauge->checkMissingInput(checks);
    ASSERT_EQ(checks.messages().size(), 3U);
    EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Error);
    EXPECT_EQ(checks.messages()[1].severity, PassiveSetupCheckModel::Warning);
    EXPECT_EQ(checks.messages()[2].text.toUtf8(), "Screen 1: G: Missing input");
}

// ---- the common properties ----

std::set<std::string> propertyNames(kelm::Properties& set)
{
    std::set<std::string> names;
    kelm::FlatPropertyModel& list = set.flatList();
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.insert(list.rowAt(row)->property->name().toUtf8());
    return names;
}

// Returns the first row with the given name, or null if there is none. The pointer does not own
// the property and is valid only while the property set keeps it.
kelm::Property* propertyNamed(kelm::Properties& set, const char* name)
{
    kelm::FlatPropertyModel& list = set.flatList();
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
        if (list.rowAt(row)->property->name().toUtf8() == name)
            return list.rowAt(row)->property.get();
    }
    return nullptr;
}

TEST_F(GaugeBaseTest, OnAScreenTheNameIsReadOnlyAndTheDisplayNameIsOffered)
{
    m_gauge->setName(kelm::String(L"Auto"));
    kelm::Properties& set = m_gauge->properties();
    const std::set<std::string> names = propertyNames(set);
    EXPECT_EQ(names, (std::set<std::string>{"gauge/name", "gauge/displayName", "gauge/left", "gauge/top",
                                            "gauge/width", "gauge/height"}))
        << "no anti-aliasing and no visibility rows on this display";
    kelm::Property* name = propertyNamed(set, "gauge/name");
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isEditable());
    EXPECT_EQ(name->label().toUtf8(), "Name");
    kelm::Property* left = propertyNamed(set, "gauge/left");
    // Moves the gauge away from the edge first, so that -20, cut to 0, is a real change and gives
    // a step.
    m_gauge->setLeft(100);
    const std::uint32_t before = steps();
    left->setValueText(kelm::String(L"-20"));
    EXPECT_EQ(stored16(VID_POSX), 0) << "the Left property keeps the gauge on the display";
    ASSERT_EQ(steps(), before + 1);
    // The step is named after the value that was kept, 0, and not after the typed -20.
    EXPECT_EQ(stepName(before), "Set Left to 0");
}

TEST_F(GaugeBaseTest, OnTheAllScreensPageTheNameIsEditable)
{
    // Rebuilding replaces the gauge, so its properties are fetched afterwards.
    build(0);
    kelm::Properties& set = m_gauge->properties();
    EXPECT_EQ(propertyNames(set).count("gauge/displayName"), 0U);
    kelm::Property* name = propertyNamed(set, "gauge/name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isEditable());
    name->setValueText(kelm::String(L"Boost"));
    EXPECT_EQ(setuptest::nameOf(item()), "Boost");
    EXPECT_EQ(stepName(steps() - 1), "Set Name to Boost");
}

// A display type with anti-aliasing (23) offers "Enable AA", which reads and writes the
// gauge's setting.
TEST(GaugeAntiAliasProperty, ExistsOnlyWhereTheDisplaySupportsIt)
{
    // This test has no fixture. It builds its own model, page and gauge, because the display used
    // by the fixture offers no anti-aliasing row.
    gaugetest::ensureHelpTexts();
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    // Stops here if the display type lacks the capability, since a missing row would then be
    // correct behaviour.
    ASSERT_TRUE(model->displayDefinition().supportsAntiAlias);
    kelm::RCPtr<SetupItemImpl> pageItem = model->setupItem()->appendChild(TID_SCREEN_PAGES);
    pageItem->insertValueT(VID_IDNUM, std::int16_t{1});
    kelm::RCPtr<SetupItemImpl> gaugeItem = pageItem->appendChild(TID_GAUGE);
    ScreenPage page(*model, pageItem);
    GaugeModel gauges(page);
    auto gauge = std::make_shared<TestGauge>(&gauges, gaugeItem);
    kelm::Properties& set = gauge->properties();
    kelm::Property* aa = propertyNamed(set, "gauge/enableAA");
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->label().toUtf8(), "Enable AA");
    aa->setValueText(kelm::String(L"Yes"));
    EXPECT_EQ(gauge->antiAliasing(), kelm::YesNoDefault::Yes);
    aa->setValueText(kelm::String(L"Default"));
    EXPECT_FALSE(gaugeItem->hasValue(VID_ENABLE_AA_SHAPE));
}

// The layout rows keep the gauge on the 320 x 240 display whatever is typed; each edit is one
// step named from the label and the value the gauge kept.
TEST_F(GaugeBaseTest, LayoutRowsKeepTheGaugeOnTheDisplay)
{
    // One typed text with the id it writes, the value that must end up stored and the name of the
    // step it adds.
    struct Case
    {
        const char* row;
        const wchar_t* text;
        std::uint16_t vid;
        std::int16_t stored;
        const char* step;
    };
    // In order, each on the geometry the one before left.
    const std::vector<Case> cases{
        {"gauge/left", L"400", VID_POSX, 290, "Set Left to 290"},
        {"gauge/top", L"500", VID_POSY, 210, "Set Top to 210"},
        {"gauge/top", L"-50", VID_POSY, 0, "Set Top to 0"},
        {"gauge/width", L"0", VID_SIZEX, 1, "Set Width to 1"},
        {"gauge/width", L"1000", VID_SIZEX, 320, "Set Width to 320"},
        {"gauge/height", L"-5", VID_SIZEY, 1, "Set Height to 1"},
        {"gauge/height", L"60", VID_SIZEY, 60, "Set Height to 60"},
    };
    m_gauge->reload();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Looked up again on each pass, so no pointer is carried over from one edit to the next.
        kelm::Property* row = propertyNamed(m_gauge->properties(), c.row);
        ASSERT_NE(row, nullptr);
        const std::uint32_t before = steps();
        row->setValueText(kelm::String(c.text));
        // With the gauge at 30 x 30, 400 is cut to 320 - 30 = 290 and 500 to 240 - 30 = 210.
        // Widths are held between 1 and 320, and a height of -5 becomes 1. Widening to 320 also
        // moves x from 290 to 0, and both writes belong to the one step.
        EXPECT_EQ(stored16(c.vid), c.stored);
        ASSERT_EQ(steps(), before + 1);
        EXPECT_EQ(stepName(before), c.step);
    }
    EXPECT_EQ(stored16(VID_POSX), 0) << "the full-width gauge moved to the left edge";
    const std::uint32_t before = steps();
    // At the full width of 320 the only x that fits is 0. The typed 25 becomes 0, equals the
    // present position and so adds no step.
    propertyNamed(m_gauge->properties(), "gauge/left")->setValueText(kelm::String(L"25"));
    EXPECT_EQ(steps(), before) << "a position the display cannot take changes nothing";
}

// "Display Name" writes the label at once as one step and sends no report; the read-only name
// ignores typed text.
TEST_F(GaugeBaseTest, TheDisplayNameRowWritesWithoutAReportAndTheNameRowIgnoresText)
{
    m_gauge->reload();
    // Naming the gauge may itself add a step and a report, so both counts are taken after it.
    m_gauge->setName(kelm::String(L"Auto"));
    kelm::Properties& set = m_gauge->properties();
    kelm::Property* display = propertyNamed(set, "gauge/displayName");
    kelm::Property* name = propertyNamed(set, "gauge/name");
    ASSERT_NE(display, nullptr);
    ASSERT_NE(name, nullptr);
    const std::uint32_t before = steps();
    const std::size_t reportsBefore = reports();
    display->setValueText(kelm::String(L"Oil pressure"));
    EXPECT_EQ(item().getString(VID_DISPLAY_NAME).toUtf8(), "Oil pressure");
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(stepName(before), "Set Display Name to Oil pressure");
    EXPECT_EQ(reports(), reportsBefore);

    // setValueText() on the read-only row neither throws nor writes, so the name and the step
    // count stay as they were.
    name->setValueText(kelm::String(L"Typed"));
    EXPECT_EQ(setuptest::nameOf(item()), "Auto");
    EXPECT_EQ(steps(), before + 1);
}

// An "Enable AA" text outside the names table takes the table's default; the setting reads
// back from the item.
TEST(GaugeAntiAliasProperty, AnUnknownTextTakesTheTablesDefault)
{
    gaugetest::ensureHelpTexts();
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    kelm::RCPtr<SetupItemImpl> pageItem = model->setupItem()->appendChild(TID_SCREEN_PAGES);
    pageItem->insertValueT(VID_IDNUM, std::int16_t{1});
    kelm::RCPtr<SetupItemImpl> gaugeItem = pageItem->appendChild(TID_GAUGE);
    ScreenPage page(*model, pageItem);
    GaugeModel gauges(page);
    auto gauge = std::make_shared<TestGauge>(&gauges, gaugeItem);
    kelm::Property* aa = propertyNamed(gauge->properties(), "gauge/enableAA");
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->valueText().toUtf8(), "Default");
    // Moves the setting off Default first, so the effect of the unknown text can be seen.
    aa->setValueText(kelm::String(L"Yes"));
    EXPECT_EQ(aa->valueText().toUtf8(), "Yes");
    aa->setValueText(kelm::String(L"maybe"));
    // The expected value is asked of the names table, so the test holds whichever value the table
    // uses as its default.
    const kelm::YesNoDefault fallback = kelm::EnumNameTable<kelm::YesNoDefault>::instance().valueOf(kelm::String(L"maybe"));
    EXPECT_EQ(gauge->antiAliasing(), fallback);
    // Compares both directions: a byte must be stored if the fallback is Yes or No, and must be
    // absent if it is Default.
    EXPECT_EQ(gaugeItem->hasValue(VID_ENABLE_AA_SHAPE), fallback != kelm::YesNoDefault::Default);
}

} // namespace
