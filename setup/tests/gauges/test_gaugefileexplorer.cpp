/*
 * Checks the file explorer gauge: the two style children that hold its text colours, its mock-up
 * drawing and its button inputs. Most tests store an item with explorerItem, open it with
 * reloaded, change the gauge through its setters and open it again, so that what they compare came
 * from the stored item. The style children are the shared thread: opening an item adds the missing
 * ones, and the colour setters then write to them. Tests that watch the history read its position
 * after the set-up steps, so that just the step under test is measured.
 */
#include "gauges/setup_gaugefileexplorer.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_packedcolour.h"
#include "fonts/setup_gaugefontvalues.h"

#include "gauges/test_gaugekindsupport.h"
#include "gauges/test_gaugetextsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using gaugetest::pixelOf;
using gaugetest::saveForViewing;

constexpr GaugeColour Blueish{0x66, 0x80, 0xFF, 0xFF};
constexpr GaugeColour White{0xFF, 0xFF, 0xFF, 0xFF};
// Serves twice: as the selectedFill a new explorer reloads with, and as the band colour looked for
// in the mock-up.
constexpr GaugeColour Fill{0x1E, 0x90, 0xFF, 0xFF};

class FileExplorerGaugeTest : public gaugetest::TextKindFixture
{
protected:
    // Stores the item with no style children, so opening it has to supply both. The drawing tests
    // rely on its place and width: at x 0 with width 160, their probes at x 150 and 155 fall
    // inside it.
    kelm::RCPtr<SetupItemImpl> explorerItem() { return addItem(FileExplorerGauge::TypeCode, "Files", {{0, 0}, {160, 120}}); }
    // The styles are the item's TID_GROUP children, so two is the complete count.
    static int styles(const SetupItem& item) { return item.childCount(TID_GROUP); }
};

TEST_F(FileExplorerGaugeTest, ANewExplorerGetsItsFontsAndColoursAndReloadsWithThem)
{
    const std::shared_ptr<FileExplorerGauge> g =
        added<FileExplorerGauge>(FileExplorerGauge::TypeCode, {{10, 10}, {200, 100}}, true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->normalFont().size, 20);
    EXPECT_EQ(g->selectedFont(), g->normalFont());
    EXPECT_EQ(g->normalTextColour(), Blueish);
    EXPECT_EQ(g->selectedTextColour(), White);
    EXPECT_EQ(styles(*g->item()), 2);

    // A second gauge object reads the item again, which proves the values were stored and did not
    // just live in the first object.
    const std::shared_ptr<FileExplorerGauge> back = reloaded<FileExplorerGauge>();
    EXPECT_EQ(back->normalFont().size, 20);
    EXPECT_EQ(back->selectedFont().size, 20);
    EXPECT_EQ(back->normalTextColour(), Blueish);
    EXPECT_EQ(back->selectedTextColour(), White);
    EXPECT_EQ(back->selectedFill.value, Fill);
    EXPECT_EQ(back->unsupportedTextColour.value, (GaugeColour{0x69, 0x69, 0x69, 0xFF}));
    EXPECT_EQ(back->repeatInterval.value, 500);
    EXPECT_EQ(back->seekInterval.value, 30);
}

TEST_F(FileExplorerGaugeTest, OpeningAnItemWithoutStylesAddsThemOutsideTheHistory)
{
    const kelm::RCPtr<SetupItemImpl> item = explorerItem();
    // Both are read after the item is added and before it is opened, so a difference could come
    // from the opening alone. Merely looking at a setup must neither add an undo step nor mark it
    // as modified.
    const std::int32_t before = m_history.undoPosition();
    const bool wasModified = m_setup->isModified();
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(m_history.undoPosition(), before);
    EXPECT_EQ(m_setup->isModified(), wasModified);
    EXPECT_EQ(styles(*item), 2);
    // Without stored colours: the page's text colour and white.
    EXPECT_EQ(g->normalTextColour(), g->pageDefaults().text);
    EXPECT_EQ(g->selectedTextColour(), White);
    // A second open finds them.
    reloaded<FileExplorerGauge>();
    EXPECT_EQ(styles(*item), 2);
    EXPECT_EQ(m_history.undoPosition(), before);
}

TEST_F(FileExplorerGaugeTest, TextColoursGoToTheirOwnStyle)
{
    explorerItem();
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    const GaugeColour normalBefore = g->normalTextColour();
    g->setSelectedTextColour(GaugeColour{0x10, 0x20, 0x30, 0xFF});
    const kelm::RCPtr<SetupItem> selected = g->item()->childAt(TID_GROUP, FileExplorerGauge::SelectedStyle);
    // The stored colour has red in the low byte: 0x10 red, 0x20 green and 0x30 blue give 0x302010.
    // The alpha 0xFF does not appear in it.
    EXPECT_EQ(selected->storedValueTP<std::uint32_t>(VID_TEXT_RGB), 0x302010U);
    EXPECT_EQ(g->normalTextColour(), normalBefore);
    // Opening creates the normal style without a colour, and setting the selected colour must not
    // fill it in. The normal text thus goes on using its fallback.
    EXPECT_FALSE(g->item()->childAt(TID_GROUP, FileExplorerGauge::NormalStyle)->hasValue(VID_TEXT_RGB));
    const std::shared_ptr<FileExplorerGauge> back = reloaded<FileExplorerGauge>();
    EXPECT_EQ(back->selectedTextColour(), (GaugeColour{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(back->normalTextColour(), normalBefore);
}

TEST_F(FileExplorerGaugeTest, TheMockUpShowsCaptionSeparatorAndTheSelectedBand)
{
    explorerItem();
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    // Zero spacing leaves text heights and the fixed offset of 2 as the sole terms in the
    // positions below. The black background keeps the separator and the band distinguishable.
    g->setValue(g->lineSpacing, std::uint8_t{0});
    g->setValue(g->backgroundColour, GaugeColour{0, 0, 0, 0xFF});
    g->setValue(g->lineColour, GaugeColour{0xC0, 0xC0, 0xC0, 0xFF});
    g->setText(g->caption, kelm::String(L"Files"));
    const PixelBuffer buffer = drawnText(*g, 170, 130, {0, 0}, "fileexplorer-mockup");

    // A second renderer over the same fonts measures the text heights, so the expected rows follow
    // the fonts in use and are not fixed numbers.
    GaugeRenderer renderer(m_textFonts);
    PixelBuffer probe(4, 4);
    renderer.selectTargetBitmap(probe);
    renderer.setFont(g->normalFont(), White);
    const int t = renderer.textHeight();
    renderer.setFont(g->selectedFont(), White);
    const int ts = renderer.textHeight();
    renderer.releaseTarget();
    ASSERT_GT(t, 0);
    // The separator at t + 2, across the whole width.
    const PixelBgr line = pixelOf(GaugeColour{0xC0, 0xC0, 0xC0, 0xFF});
    EXPECT_EQ(buffer.at(80, t + 2), line);
    EXPECT_EQ(buffer.at(150, t + 2), line);
    // The band of the selected line starts right under the normal line and is one text high.
    const int y2 = t + 2 + t;
    EXPECT_EQ(buffer.at(155, y2), pixelOf(Fill));
    EXPECT_EQ(buffer.at(155, y2 + ts - 1), pixelOf(Fill));
    // Together with the check of the row above the band, this pins its height to exactly ts rows,
    // from y2 to y2 + ts - 1.
    EXPECT_NE(buffer.at(155, y2 + ts), pixelOf(Fill));
    EXPECT_NE(buffer.at(155, y2 - 1), pixelOf(Fill));
    // The band stays inside the frame.
    EXPECT_NE(buffer.at(0, y2 + 1), pixelOf(Fill));
}

TEST_F(FileExplorerGaugeTest, AnEmptyCaptionStillDrawsTheSeparatorBelowTheSpacing)
{
    explorerItem();
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    g->setValue(g->lineSpacing, std::uint8_t{3});
    g->setValue(g->lineColour, White);
    const PixelBuffer buffer = drawnText(*g, 170, 130, {0, 0}, "fileexplorer-empty-caption");
    GaugeRenderer renderer(m_textFonts);
    PixelBuffer probe(4, 4);
    renderer.selectTargetBitmap(probe);
    renderer.setFont(g->normalFont(), White);
    const int t = renderer.textHeight();
    renderer.releaseTarget();
    // The caption is left unset, yet its line still takes up the height t. The spacing counts
    // twice: with t = 20 and spacing 3 the separator lies at 20 + 6 + 2 = 28.
    EXPECT_EQ(buffer.at(120, t + 2 * 3 + 2), pixelOf(White));
}

TEST_F(FileExplorerGaugeTest, ButtonInputsAreReferencesOfTheirOwn)
{
    explorerItem();
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    m_setup->addChannel(6, kelm::String(L"Up"));
    m_setup->unifiedChannelModel()->applyPendingChanges();
    const kelm::GuardedPtr<Channel> up = m_setup->findChannelByName(kelm::String(L"Up"), ChannelFilterFlag::NumericOutput);
    // Without this stop, a failed lookup would make both sides of the next comparison null and the
    // test would pass without a channel.
    ASSERT_NE(up.get(), nullptr);
    g->setButtonInput(FileExplorerGauge::UpInput, up);
    EXPECT_EQ(g->buttonInput(FileExplorerGauge::UpInput).get(), up.get());
    for (const std::uint16_t other : {FileExplorerGauge::DownInput, FileExplorerGauge::OkInput,
                                      FileExplorerGauge::ContextInput, FileExplorerGauge::SeekInput})
        EXPECT_EQ(g->buttonInput(other).get(), nullptr) << other;
}

// The two style children are made once: a half-complete item gets the missing one only, and an
// added gauge undone and redone comes back with its two, not four.
TEST_F(FileExplorerGaugeTest, StyleItemsAreMadeOnceAndNeverTwice)
{
    const kelm::RCPtr<SetupItemImpl> half = explorerItem();
    // The child present becomes the normal style because it is the first one; the missing selected
    // style is then added behind it at index 1.
    half->insertChild(TID_GROUP, -1)->insertValueT(VID_TEXT_RGB, packColour(White));
    const std::shared_ptr<FileExplorerGauge> g = reloaded<FileExplorerGauge>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(styles(*half), 2);
    EXPECT_EQ(g->normalTextColour(), White);
    g->setSelectedTextColour(Fill);
    g->setNormalTextColour(Blueish);
    EXPECT_EQ(styles(*half), 2);
    EXPECT_EQ(half->childAt(TID_GROUP, 1)->storedValueTP<std::uint32_t>(VID_TEXT_RGB), packColour(Fill));
    // Clears the page, so the gauge added next is the only one and undoing it must bring the count
    // to zero.
    m_pageItem->removeChild(TID_GAUGE, 0);
    makeModel();

    const std::int32_t before = m_history.undoPosition();
    const std::shared_ptr<FileExplorerGauge> made =
        added<FileExplorerGauge>(FileExplorerGauge::TypeCode, {{10, 10}, {200, 100}}, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(styles(*made->item()), 2);
    const std::int32_t after = m_history.undoPosition();
    EXPECT_GT(after, before);
    // Adding may take more than one step, so the loop undoes until the starting position is
    // reached. The cast matches the signed type of before.
    while (static_cast<std::int32_t>(m_history.undoPosition()) > before)
        m_history.undo();
    EXPECT_EQ(m_pageItem->childCount(TID_GAUGE), 0);
    while (static_cast<std::int32_t>(m_history.undoPosition()) < after)
        m_history.redo();
    const std::shared_ptr<FileExplorerGauge> again = reloaded<FileExplorerGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(styles(*again->item()), 2);
    EXPECT_EQ(again->normalFont().size, 20);
    EXPECT_EQ(again->selectedTextColour(), White);
    // Opening the restored gauge added no step, so the history still stands where the redo loop
    // ended.
    EXPECT_EQ(m_history.undoPosition(), after);
}

} // namespace
