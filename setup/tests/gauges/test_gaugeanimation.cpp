// The animation gauge: the clock-driven preview frame, files that do not decode leaving the
// item alone, stored bytes that do not decode reported to the setup check, and the size of
// the GIF's canvas.
#include "gauges/setup_gaugeanimation.h"

#include "gauges/test_gaugekindsupport.h"
#include "graphics/test_animatedgif.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "system/kelm_fileio.h"
#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;

// A pixel's colour number indexes this table: 1 is red, 2 green, 3 blue. The frames made below
// never use 0, black, so a drawn frame stands out from an untouched black buffer.
const std::vector<giftest::Colour> Palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Frames of colours 1, 2, 3 ... lasting the delays (hundredths), on a canvas of 6 x 4.
std::vector<std::uint8_t> gifOf(const std::vector<int>& delays)
{
    std::vector<giftest::Frame> frames;
    // The colour number is 1 + i % 3, so frame 0 is red, frame 1 green, frame 2 blue, and a fourth
    // frame would be red again.
    for (std::size_t i = 0; i < delays.size(); ++i)
        frames.push_back(giftest::filledFrame(0, 0, 6, 4, static_cast<std::uint8_t>(1 + i % 3), giftest::Control{delays[i]}));
    return giftest::writeGif(6, 4, Palette, frames);
}

// Gauges of this kind are made through a factory that hands them the fixture's own clock, so a
// test picks the moment by setting m_clock.now. Files go to the temporary directory through
// fileWith, which remembers each path for the destructor to remove.
class AnimationGaugeTest : public GaugeKindFixture
{
protected:
    void SetUp() override
    {
        GaugeKindFixture::SetUp();
        // The lambda captures this, so a gauge made later still gets m_clock. The scope must be in
        // place before a test adds an item or builds a model, otherwise the gauge would not be
        // created with this clock.
        m_kinds.emplace(AnimationGauge::TypeCode,
                        [this](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t) -> std::shared_ptr<Gauge> {
                            return std::make_shared<AnimationGauge>(model, item, m_clock);
                        });
    }
    void TearDown() override
    {
        // The base is torn down while the kind scope still exists; the scope ends only afterwards.
        GaugeKindFixture::TearDown();
        m_kinds.reset();
    }

    std::shared_ptr<AnimationGauge> newAnimation()
    {
        return added<AnimationGauge>(AnimationGauge::TypeCode, {{0, 0}, {10, 10}});
    }
    kelm::String fileWith(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The process id keeps test programs that run at the same time off each other's files.
        // Within one process the same name gives the same path, so a test needs a different name
        // for each file it wants to keep.
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("animationgauge-" + std::to_string(::getpid()) + "-" + name);
        // Noted before the write, so a write that throws halfway still leaves its path for the
        // destructor. Removing a path that does not exist is not an error for
        // std::filesystem::remove.
        m_files.push_back(path);
        const kelm::String text = kelm::pathFromFs(path);
        kelm::WriteWholeFile(text, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return text;
    }
    // GoogleTest destroys the fixture after TearDown, so the files outlast the teardown of the
    // base.
    ~AnimationGaugeTest() override
    {
        for (const std::filesystem::path& p : m_files)
            std::filesystem::remove(p);
    }

    // Declared before m_kinds and so destroyed after it, since the factory held there refers to
    // this clock.
    gaugetest::ManualClock m_clock;
    std::optional<gaugetest::KindScope> m_kinds;
    std::vector<std::filesystem::path> m_files;
};

TEST_F(AnimationGaugeTest, ThePreviewFrameFollowsTheClockByEndTimes)
{
    const std::shared_ptr<AnimationGauge> gauge = newAnimation();
    ASSERT_NE(gauge, nullptr);
    // GIF delays are hundredths of a second, so these frames last 100, 200 and 300 ms and end at
    // 100, 300 and 600 ms. One round takes 600 ms.
    gauge->loadFile(fileWith("three.gif", gifOf({10, 20, 30})));
    ASSERT_NE(gauge->animation(), nullptr);
    EXPECT_EQ(gauge->size(), (GaugeSize{6, 4}));
    // Without the preview the frame stays 0 and the gauge does not count as animated; both change
    // only with the call below.
    EXPECT_EQ(gauge->previewFrame(), 0) << "no preview";
    EXPECT_FALSE(gauge->isAnimated());
    gauge->setPreviewEnabled(true);
    EXPECT_TRUE(gauge->isAnimated());
    struct Case
    {
        std::uint32_t clock;
        int frame;
    };
    // The clock modulo 600 selects the first frame whose end time lies beyond it. 99 is still
    // frame 0, 100 is already frame 1, and 600 starts the next round. 4294967295 modulo 600 is
    // 495, between 300 and 600, hence frame 2.
    for (const Case c : {Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{299, 1}, Case{300, 2}, Case{599, 2}, Case{600, 0},
                         // The timer's last value before it wraps: 495 ms into a round.
                         Case{4294967295U, 2}}) {
        m_clock.now = c.clock;
        EXPECT_EQ(gauge->previewFrame(), c.frame) << c.clock;
    }
    // Drawing takes the frame: frame 1 is green.
    m_clock.now = 150;
    // The buffer is two pixels wider and higher than the 6 x 4 canvas, so the black pixel at 7, 5
    // shows that drawing stays inside the canvas.
    const PixelBuffer buffer = drawn(*gauge, 8, 6);
    EXPECT_EQ(gauge->currentFrame(), 1);
    EXPECT_EQ(buffer.at(2, 2), (PixelBgr{0, 255, 0}));
    EXPECT_EQ(buffer.at(7, 5), rendertest::Black);
}

TEST_F(AnimationGaugeTest, DelaysAddingUpToZeroShowTheFirstFrame)
{
    const std::shared_ptr<AnimationGauge> gauge = newAnimation();
    ASSERT_NE(gauge, nullptr);
    // Both delays are 0, so a round lasts 0 ms and the clock cannot be taken modulo its length.
    // The clock below is not 0, so frame 0 has to come from the handling of that case.
    gauge->loadFile(fileWith("instant.gif", gifOf({0, 0})));
    gauge->setPreviewEnabled(true);
    m_clock.now = 12345;
    EXPECT_EQ(gauge->previewFrame(), 0);
}

TEST_F(AnimationGaugeTest, AFileThatIsNotAGifChangesNothing)
{
    const std::shared_ptr<AnimationGauge> gauge = newAnimation();
    ASSERT_NE(gauge, nullptr);
    // A good file is loaded first, so there is a name, data and an animation that a failed load
    // could damage.
    const kelm::String good = fileWith("good.gif", gifOf({10}));
    gauge->loadFile(good);
    // Read after the good load, whose own undo steps are therefore already counted.
    const std::int32_t steps = m_history.undoPosition();

    std::vector<std::uint8_t> truncated = gifOf({10, 10});
    truncated.resize(truncated.size() / 2);
    // The first entry spells out the pair type, which lets the second be a plain brace list. One
    // file has no GIF header at all, the other begins properly and breaks off halfway.
    for (const auto& [name, bytes] : {std::pair<std::string, std::vector<std::uint8_t>>{"text.gif", {'h', 'e', 'l', 'l', 'o'}},
                                      {"truncated.gif", truncated}}) {
        const kelm::String path = fileWith(name, bytes);
        try {
            gauge->loadFile(path);
            ADD_FAILURE() << name << " loaded";
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message().toUtf8(), "Could not load animation from file " + path.toUtf8());
        }
        EXPECT_EQ(gauge->item()->getString(VID_FILE_NAME), good) << name;
        // The writer gives the same bytes for the same delays, so building the one-frame GIF again
        // yields the expected size.
        EXPECT_EQ(gauge->item()->storedSize(VID_DATA), gifOf({10}).size()) << name;
        EXPECT_EQ(m_history.undoPosition(), steps) << name;
        EXPECT_NE(gauge->animation(), nullptr);
    }
    // The description is the part after the last slash, so it still names the good file and not
    // the one that failed.
    EXPECT_EQ(gauge->description(), kelm::String(good.toStdWString().substr(good.toStdWString().rfind(L'/') + 1)));
}

TEST_F(AnimationGaugeTest, WithoutDataTheCheckAsksForAFile)
{
    const std::shared_ptr<AnimationGauge> gauge = newAnimation();
    ASSERT_NE(gauge, nullptr);
    // With no animation to take a size from, the gauge reports 80 x 70, although it was added with
    // a 10 x 10 rectangle.
    EXPECT_EQ(gauge->size(), (GaugeSize{80, 70}));
    PassiveSetupCheckModel checks;
    gauge->checkSetup(checks);
    // Exactly one message is expected, and the assertion stops the test before messages()[0] could
    // read an empty list.
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("Animation file has not been set"), std::string::npos);
    const PixelBuffer buffer = drawn(*gauge, 90, 80);
    gaugetest::saveForViewing(buffer, "animationgauge-placeholder");
    EXPECT_EQ(buffer.at(0, 0), (PixelBgr{255, 255, 255}));
}

TEST_F(AnimationGaugeTest, StoredBytesThatDoNotDecodeAreReportedOnLoad)
{
    // The item is filled before makeModel, so the gauge meets the bytes while loading a stored
    // setup and loadFile plays no part.
    const kelm::RCPtr<SetupItemImpl> item = addItem(AnimationGauge::TypeCode, "Anim");
    const std::vector<std::uint8_t> bytes = gifOf({10});
    // A size beyond what is stored reads nothing.
    item->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    // The bytes are a valid one-frame GIF; only the size, 100 too large, keeps them from being
    // read. It is written after setData so that this value is the one that stands.
    item->insertValueT(VID_DATA_SIZE, static_cast<std::uint32_t>(bytes.size() + 100));
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<AnimationGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->animation(), nullptr);
    auto* const checks = dynamic_cast<PassiveSetupCheckModel*>(&m_setup->setupCheckModel());
    if (checks != nullptr) {
        bool reported = false;
        // Other messages may stand beside the expected one, so the whole list is searched.
        for (const auto& m : checks->messages())
            reported = reported || m.text.toUtf8().find("Could not load animation from setup") != std::string::npos;
        EXPECT_TRUE(reported);
    }
}

TEST_F(AnimationGaugeTest, TheRepeatCountIsWrittenOnlyWhereTheDisplaySupportsIt)
{
    for (const bool supported : {false, true}) {
        // Set before the gauge is added, because the count is written, or left out, when the gauge
        // is created.
        definition().hasGifRepeatCount = supported;
        const std::shared_ptr<AnimationGauge> gauge = newAnimation();
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->item()->hasValue(VID_COUNT), supported);
    }
    // A stored count is read whatever the display.
    definition().hasGifRepeatCount = false;
    const kelm::RCPtr<SetupItemImpl> item = addItem(AnimationGauge::TypeCode, "Stored");
    item->insertValueT(VID_COUNT, std::uint16_t{3});
    makeModel();
    bool found = false;
    for (int i = 0; i < root().childCount(); ++i) {
        // The gauges added in the loop above may be children too, so the stored one is found by
        // its name and not by its position.
        if (const auto a = std::dynamic_pointer_cast<AnimationGauge>(top(i)); a && a->name().toUtf8() == "Stored") {
            EXPECT_EQ(a->repeatCount.value, 3);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(AnimationGaugeTest, AReloadedGaugeKeepsItsAnimationAndCreationDefaults)
{
    const auto gauge = added<AnimationGauge>(AnimationGauge::TypeCode, {{10, 20}, {30, 30}}, true);
    ASSERT_NE(gauge, nullptr);
    gauge->loadFile(fileWith("kept.gif", gifOf({10, 10})));
    // Taken after the load, so that a size the animation gave the gauge is part of the comparison.
    const GaugeRect rect = gauge->rectangle();
    const auto again = reloaded<AnimationGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rectangle(), rect);
    ASSERT_NE(again->animation(), nullptr);
    // The reloaded gauge has both frames, which it can only have from what the setup stored.
    EXPECT_EQ(again->animation()->frameCount(), 2);
}

TEST_F(AnimationGaugeTest, AGifWithoutFramesIsRefusedAndChangesNothing)
{
    const std::shared_ptr<AnimationGauge> gauge = newAnimation();
    ASSERT_NE(gauge, nullptr);
    // Nothing was loaded before, so here the checks at the end prove that a refused file leaves no
    // name, data, undo step or animation behind.
    const std::int32_t steps = m_history.undoPosition();
    const kelm::String path = fileWith("empty.gif", giftest::writeGif(6, 4, Palette, {}));
    try {
        gauge->loadFile(path);
        ADD_FAILURE() << "a GIF without frames loaded";
    } catch (const kelm::Exception& e) {
        const std::string text = e.message().toUtf8();
        // Either message will do: the decoder may reject a file without frames, or decode it and
        // leave the refusal to the frame count.
        EXPECT_TRUE(text == "Animation does not contain any frames (" + path.toUtf8() + ")" ||
                    text == "Could not load animation from file " + path.toUtf8())
            << text;
    }
    EXPECT_FALSE(gauge->item()->hasValue(VID_FILE_NAME));
    EXPECT_EQ(gauge->item()->storedSize(VID_DATA), 0U);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(gauge->animation(), nullptr);
}

TEST_F(AnimationGaugeTest, StoredBytesCutAnywhereLoadWithoutHarm)
{
    const std::vector<std::uint8_t> whole = gifOf({10, 20, 30});
    // The cuts are 0, 7, 14 and so on, below the full length, so they fall in the header, the
    // palette and the frames, and the complete file is never among them.
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        const kelm::RCPtr<SetupItemImpl> item = addItem(AnimationGauge::TypeCode, "Anim");
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // At cut 0 no data is set at all; the item then holds a size of 0 and nothing else.
        if (!bytes.empty())
            item->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
        // The size matches the shortened bytes, so they reach the decoder, unlike a size that is
        // larger than the data.
        item->insertValueT(VID_DATA_SIZE, static_cast<std::uint32_t>(bytes.size()));
        makeModel();
        const auto gauge = std::dynamic_pointer_cast<AnimationGauge>(top(0));
        ASSERT_NE(gauge, nullptr) << cut;
        // Whatever decoded draws within the gauge's bounds, at any clock.
        for (const std::uint32_t now : {0U, 150U, 10000U}) {
            m_clock.now = now;
            const GaugeSize size = gauge->size();
            EXPECT_GE(size.width, 0) << cut;
            EXPECT_GE(size.height, 0) << cut;
            drawn(*gauge, 100, 100);
        }
        // Without this, top(0) in the next round would still be the gauge of this cut.
        item->removeFromParent();
    }
}

} // namespace
