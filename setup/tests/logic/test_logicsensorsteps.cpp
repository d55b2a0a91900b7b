// The logic editor's sensor steps. Unsharing: refused for no sensor, an automatic sensor and
// one referrer; otherwise one named step with a copy beside the sensor, named after the
// channel uniquely among the sensors of its type, and the item pointed at it. The clipboard
// text of a sensor and its reading back: what a text gives, the first admitted type in
// stored order, and the paste onto another channel.
#include "channels/setup_sensorclipboard.h"
#include "logic/setup_logicsensorsteps.h"
#include "logic/test_logicfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_xml.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

// Gives two outputs, First and Second, that refer to one and the same manual sensor. That is the
// state in which unsharing goes ahead, so each test starts from it and changes just the condition
// it is about.
class SensorSharingTest : public SetupChannelTest
{
protected:
    SensorSharingTest()
    {
        first = output("First");
        second = output("Second");
        sensor = first->getReference(SensorReference);
        EXPECT_TRUE(sensor);
        // VID_AUTO 0 marks the sensor as manual, since an automatic one is refused however many
        // items refer to it. Pointing Second at it gives the second referrer.
        edit([&] {
            sensor->insertValueT(VID_AUTO, std::uint8_t{0});
            second->setReference(SensorReference, VID_NAME, *sensor);
        });
        // Drops the steps of the setup work, so undoPosition() counts from 0 and shows exactly
        // what the call under test recorded.
        m_history.clearUndo();
    }

    // Counts through the sensor's own group, not through First, so the figure still covers the
    // copy after First has been pointed at it.
    std::size_t siblings() const { return static_cast<std::size_t>(sensor->parentGroup()->size()); }

    ItemPtr first;
    ItemPtr second;
    ItemPtr sensor;
};

} // namespace

// Takes the three refusals one after another. Before each call the other two conditions are put
// right again, so a false result can have one reason alone. An undo position of 0 shows that a
// refusal records no step.
TEST_F(SensorSharingTest, RefusesWithoutASensorForAnAutomaticOneAndForASingleReferrer)
{
    edit([&] { first->removeReference(SensorReference); });
    m_history.clearUndo();
    EXPECT_FALSE(unshareLogicSensor(*first, kelm::String(L"First")));
    EXPECT_EQ(m_history.undoPosition(), 0u);
    edit([&] { first->setReference(SensorReference, VID_NAME, *sensor); });

    // First refers to the sensor again, so there are two referrers and the automatic flag is what
    // refuses.
    edit([&] { sensor->insertValueT(VID_AUTO, std::uint8_t{1}); });
    m_history.clearUndo();
    EXPECT_FALSE(unshareLogicSensor(*first, kelm::String(L"First")));
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // The sensor is manual again, which leaves First as its single referrer to be the reason. The
    // sibling count shows that no copy was made and then left behind.
    edit([&] {
        sensor->insertValueT(VID_AUTO, std::uint8_t{0});
        second->removeReference(SensorReference);
    });
    m_history.clearUndo();
    const std::size_t before = siblings();
    EXPECT_FALSE(unshareLogicSensor(*first, kelm::String(L"First")));
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(siblings(), before);
}

TEST_F(SensorSharingTest, CopiesASharedSensorUniquelyNamedInOneStep)
{
    // Serves twice: as the old size of the group and as the index expected for the copy. With 2
    // sensors at 0 and 1, an appended copy lands at index 2.
    const std::size_t before = siblings();
    // The copy's name is taken already by a sensor of the same type.
    edit([&] { sensor->setString(VID_NAME, kelm::String(L"First")); });
    m_history.clearUndo();
    // The wanted name First is held by the shared sensor itself, so the copy must get a number
    // behind it and becomes First0.
    ASSERT_TRUE(unshareLogicSensor(*first, kelm::String(L"First")));
    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Unshare channel sensor (First)");
    EXPECT_EQ(siblings(), before + 1);
    const ItemPtr copy = first->getReference(SensorReference);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), sensor.get());
    EXPECT_EQ(copy->indexInGroup(), static_cast<std::int32_t>(before)) << "appended to the sensor's group";
    EXPECT_EQ(copy->typeId(), sensor->typeId());
    EXPECT_EQ(copy->getString(VID_NAME), L"First0");
    // The copy is automatic although its source is manual. The fallback of 0 makes a missing value
    // fail here too.
    EXPECT_EQ(copy->getValueOr(VID_AUTO, std::uint8_t{0}), 1);
    // The copy differs from its source in VID_AUTO at least, so an equal multiplier is enough to
    // show that values were carried over.
    EXPECT_TRUE(copy->areValuesEqual(*sensor) || copy->isValueEqual(VID_MULTIPLIER, *sensor));
    EXPECT_EQ(second->getReference(SensorReference).get(), sensor.get());

    // One undo must take back both halves of the step: the copy leaves the group and First refers
    // to the shared sensor again.
    m_history.undo();
    EXPECT_EQ(first->getReference(SensorReference).get(), sensor.get());
    EXPECT_EQ(siblings(), before);
}

namespace {

class LogicSensorStepsTest : public LogicTest
{
};

} // namespace

// Repeats the unsharing with logic sensors, where the condition rows below the sensor have to come
// along, then shows both refusals on the same pair of channels.
TEST_F(LogicSensorStepsTest, ASharedManualLogicSensorIsCopiedAnAutomaticOneIsLeftShared)
{
    const ItemPtr l1 = logic("L1");
    const ItemPtr l2 = logic("L2");
    const ItemPtr shared = sensorOf(l1);
    // L2 is pointed at the sensor of L1, which is made manual in the same step, so L1 has
    // something to unshare.
    edit([&] {
        shared->insertValueT(VID_AUTO, std::uint8_t{0});
        l2->setReference(SensorReference, VID_NAME, *shared);
    });
    m_history.clearUndo();
    ASSERT_TRUE(unshareLogicSensor(*l1, kelm::String(L"L1")));
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(lastStep(), "Unshare channel sensor (L1)");
    const ItemPtr own = sensorOf(l1);
    ASSERT_TRUE(own);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->typeId(), TID_ALARM);
    // byte() gives 0xFF for a value that isn't stored, so 1 proves that the flag was written to
    // the copy.
    EXPECT_EQ(byte(own, VID_AUTO), 1);
    EXPECT_NE(own->getString(VID_NAME), shared->getString(VID_NAME));
    EXPECT_TRUE(own->childrenEqual(*shared));
    // Just the item passed in is moved to the copy; the other referrer keeps the original.
    EXPECT_EQ(sensorOf(l2), shared);

    // Now shared by L2 alone: nothing more to do.
    EXPECT_FALSE(unshareLogicSensor(*l2, kelm::String(L"L2")));
    // An automatic sensor belongs to its channel even when others refer to it.
    edit([&] {
        // L1 goes back to the old sensor, so it has two referrers once more and the flag alone
        // decides.
        shared->insertValueT(VID_AUTO, std::uint8_t{1});
        l1->setReference(SensorReference, VID_NAME, *shared);
    });
    m_history.clearUndo();
    EXPECT_FALSE(unshareLogicSensor(*l1, kelm::String(L"L1")));
    EXPECT_EQ(m_history.undoPosition(), 0u);
}

// Follows one sensor from channel to text, from text to item and onto another channel, comparing
// the content after each stage.
TEST_F(LogicSensorStepsTest, ACopiedLogicSensorReadsBackEqualAndPastesInOneStep)
{
    const ItemPtr from = logic("From");
    const ItemPtr to = logic("To");
    // Gives the two rows different contents, a tolerance in row 0 and a limit and comparator in
    // row 1, so that a lost or swapped row would show.
    edit([&] {
        AlarmConditionList rows = conditions(from);
        rows.add();
        rows.setLimit(1, 7.25);
        rows.conditionItem(1)->insertValueT(VID_COMPARATOR, std::uint8_t{6});
        rows.conditionItem(0)->insertValueT(VID_TOLERANCE, 0.5);
    });
    m_history.clearUndo();
    const std::optional<kelm::String> text = sensorClipboardText(channel(from));
    ASSERT_TRUE(text);
    EXPECT_EQ(m_history.undoPosition(), 0u) << "the copy touches nothing of the setup";

    SensorPasteData data;
    data.read(*text, isLogicPasteSensorType);
    EXPECT_TRUE(data.errorText().empty());
    ASSERT_NE(data.item(), nullptr);
    EXPECT_EQ(OB5_getTid(data.item(), nullptr), TID_ALARM);
    // Equal value for value and child for child: the same sensor written again.
    SensorPasteData again;
    again.read(*text, isLogicPasteSensorType);
    EXPECT_EQ(ObsidiaXmlExport::write(data.item()), ObsidiaXmlExport::write(again.item()));
    // Copies the sensor into a document of its own without going through text. If both exports
    // agree, neither writing nor reading the clipboard text lost anything.
    const Obsidia5::Session session;
    sensorOf(from)->copyItem(OB5_getRoot(session.handle()));
    EXPECT_EQ(ObsidiaXmlExport::write(data.item()),
              ObsidiaXmlExport::write(OB5_getItem(OB5_getRoot(session.handle()), TID_ALARM, 0)));

    kelm::String error;
    EXPECT_EQ(pasteLogicSensor(*channel(to), *text, error), SensorPasteResult::Pasted);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(lastStep(), "Paste sensor on channel To");
    const ItemPtr pasted = sensorOf(to);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->childrenEqual(*sensorOf(from)));
    EXPECT_EQ(pasted->childCount(TID_GROUP), 2);
    EXPECT_EQ(pasted->childAt(TID_GROUP, 1)->storedValueTP<double>(VID_DOUBLE), 7.25);

    // A null channel gives no text at all, not an empty one.
    EXPECT_FALSE(sensorClipboardText(kelm::GuardedPtr<Channel>()));
}

// Runs the reader alone over texts, with no channel to paste on, so that its item, its error text
// and its XML flag can be checked separately.
TEST_F(LogicSensorStepsTest, ThePasteReaderOverTexts)
{
    const ItemPtr scalar = output("Scalar");
    const ItemPtr logicItem = logic("L1");
    const kelm::String scalarText = *sensorClipboardText(channel(scalar));
    const kelm::String logicText = *sensorClipboardText(channel(logicItem));
    // A document whose root holds a group item before the scalar: not a sensor kind.
    kelm::String nested;
    {
        // The reader has to step over the group and then choose between two admitted types. The
        // scalar stands before the logic sensor, so the scalar is expected.
        const Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        OB5_appendItems(root, TID_GROUP, 1);
        sensorOf(scalar)->copyItem(root);
        sensorOf(logicItem)->copyItem(root);
        nested = ObsidiaXmlExport::write(root);
    }
    kelm::String others;
    {
        // A well-formed document without any admitted type: the reader gives no item, yet reports
        // no error either.
        const Obsidia5::Session session;
        OB5_appendItems(OB5_getRoot(session.handle()), TID_GROUP, 2);
        others = ObsidiaXmlExport::write(OB5_getRoot(session.handle()));
    }
    const kelm::String invalid = L"Clipboard does not appear to contain valid sensor data.";
    struct Case
    {
        const char* what;
        kelm::String text;
        SensorPasteData::Acceptor accept;
        int typeId;   // 0: no item
        kelm::String error;
        // What wasXml() must return. It is true even for text that fails to parse.
        bool xml;
    };
    // The first character decides the flag. The unclosed text starts with < and so counts as XML
    // with an error, while the blank before <obsidia/> makes that text no XML, without an error.
    const Case cases[] = {
        {"a scalar, channel editor", scalarText, isChannelPasteSensorType, TID_SCALAR, {}, true},
        {"a scalar, logic editor", scalarText, isLogicPasteSensorType, TID_SCALAR, {}, true},
        {"a logic sensor, channel editor", logicText, isChannelPasteSensorType, 0, {}, true},
        {"group first, then scalar and logic", nested, isLogicPasteSensorType, TID_SCALAR, {}, true},
        {"only other types", others, isLogicPasteSensorType, 0, {}, true},
        {"garbage", kelm::String(L"<obsidia><unclosed"), isLogicPasteSensorType, 0, invalid, true},
        {"an unknown item", kelm::String(L"<noSuchTypeName/>"), isLogicPasteSensorType, 0, invalid, true},
        {"empty", kelm::String(), isLogicPasteSensorType, 0, {}, false},
        {"no <", kelm::String(L" <obsidia/>"), isLogicPasteSensorType, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SensorPasteData data;
        data.read(c.text, c.accept);
        EXPECT_EQ(data.wasXml(), c.xml);
        EXPECT_EQ(data.errorText(), c.error);
        if (c.typeId == 0) {
            EXPECT_EQ(data.item(), nullptr);
            continue;
        }
        ASSERT_NE(data.item(), nullptr);
        EXPECT_EQ(OB5_getTid(data.item(), nullptr), c.typeId);
        EXPECT_TRUE(data.isItemAttached());
    }
}

TEST_F(LogicSensorStepsTest, ARefusedPasteLeavesTheSetupAsItWas)
{
    const ItemPtr target = logic("Target");
    m_history.clearUndo();
    // The revision is compared besides the undo position, so a change made outside any recorded
    // step would be noticed as well.
    const std::int64_t revision = model().revision();
    kelm::String others;
    {
        const Obsidia5::Session session;
        OB5_appendItems(OB5_getRoot(session.handle()), TID_GROUP, 1);
        others = ObsidiaXmlExport::write(OB5_getRoot(session.handle()));
    }
    struct Case
    {
        kelm::String text;
        SensorPasteResult result;
        kelm::String error;
    };
    // Refused comes with a message for the user, Ignored with none. The message about the type
    // comes from the paste, as the reader leaves its error text empty for such a document.
    const Case cases[] = {
        {kelm::String(L"<obsidia><"), SensorPasteResult::Refused,
         kelm::String(L"Clipboard does not appear to contain valid sensor data.")},
        {others, SensorPasteResult::Refused, kelm::String(L"Can't paste sensor of this type.")},
        {kelm::String(L"plain text"), SensorPasteResult::Ignored, kelm::String()},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so the message of a refused paste can't linger into the ignored
        // one, which expects an empty text.
        kelm::String error;
        EXPECT_EQ(pasteLogicSensor(*channel(target), c.text, error), c.result);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(m_history.undoPosition(), 0u);
}
