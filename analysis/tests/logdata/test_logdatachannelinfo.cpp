// LogChannelInfo: defaults, copies and clones, the source graph, rates through it, units,
// sensor information, scaled values, the settings archive and its digest.
#include "logdata/vlx_logdatachannelinfo.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/test_logdatafixture.h"

#include "base/kelm_exception.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_datetime.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using kelm::String;
using kelm::units::UnitID;
using vlx::LogChannelInfo;
using vlx::LogDeclickKind;
using vlx::LogFilterKind;
using vlx::RateSpec;
using vlx::Sample;

namespace {

using InfoPtr = std::shared_ptr<LogChannelInfo>;

// Infos under test in a source graph are made with make_shared, because the graph functions take
// and return shared pointers. The caller must keep the result: some links do not hold their
// target, as the lock() on furtherSources shows.
InfoPtr makeInfo(const wchar_t* name = L"")
{
    auto info = std::make_shared<LogChannelInfo>();
    info->name = name;
    return info;
}

// A channel whose information can be swapped, as a data source's channels are.
class TestChannel : public test::RateChannel
{
public:
    using test::RateChannel::RateChannel;
    // Reports zero samples, since these tests need only the info a channel holds and never its
    // data.
    std::int64_t readSamples(vlx::SampleBlock&, std::int64_t&) override { return 0; }
};

// Gives the settings as XML text inside one "channel" element, without newlines, so that two
// results can be compared as strings and searched for an attribute.
std::string writeSettings(const LogChannelInfo& info)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.setNewlines(false);
    {
        // The block ends the scope object, and the element with it, before toUtf8 takes the text.
        const kelm::ArchiveElementScope element(archive, archive.beginElement(L"channel"));
        // serializeSettings both loads and saves, so it may change its object; the const argument
        // is therefore saved through a copy.
        LogChannelInfo copy(info);
        copy.serializeSettings(archive);
    }
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only this
// helper and the calling test goes on. Exceptions from serializeSettings pass through to the
// caller, which the test of a failing archive relies on.
void readSettings(const std::string& text, LogChannelInfo& info)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    const kelm::ArchiveElementScope element(archive, true);
    ASSERT_TRUE(archive.beginElement(L"channel"));
    info.serializeSettings(archive);
}

} // namespace

TEST(LogChannelInfo, Defaults)
{
    // cacheTime is taken from the clock at construction, so its value can only be bracketed by a
    // reading before and one after. The bounds are inclusive because neighbouring readings may be
    // equal.
    const std::int64_t before = kelm::nowFileTime();
    const LogChannelInfo info;
    const std::int64_t after = kelm::nowFileTime();
    EXPECT_EQ(info.rawType, 2);
    EXPECT_EQ(info.sampleWidth, 2);
    // The flags are compared as one number, so that adding or dropping a single default bit shows
    // here.
    EXPECT_EQ(info.flags, 0x3534000u);
    EXPECT_EQ(info.rate.kind, RateSpec::Off);
    EXPECT_EQ(info.rate.value, 1);
    EXPECT_EQ(info.rate.unitsPerSecond, 1);
    EXPECT_EQ(info.filterTaps, 51u);
    EXPECT_EQ(info.filterHz1, 10.0);
    EXPECT_EQ(info.filterHz2, 100.0);
    EXPECT_EQ(info.declickMaxWidth, 2u);
    EXPECT_EQ(info.requestedPeriod, 1.0);
    EXPECT_EQ(info.byteShuffle, ~std::uint64_t{0});
    EXPECT_EQ(info.idNumber, -1);
    EXPECT_EQ(info.zeroTriggerIndex, -1);
    EXPECT_EQ(info.zeroGroup, -1);
    EXPECT_EQ(info.decimals, -1);
    EXPECT_EQ(info.deviation, -1.0);
    EXPECT_EQ(info.scale, 1.0);
    EXPECT_EQ(info.filter, LogFilterKind::None);
    EXPECT_EQ(info.itemTypeId(), -1);
    EXPECT_EQ(info.itemBookmark(), -1);
    EXPECT_EQ(info.runtimeIndex(), -1);
    EXPECT_EQ(info.limitsStamp().load(), -1);
    EXPECT_FALSE(info.sensorInfo());
    EXPECT_FALSE(info.formatter);
    EXPECT_FALSE(info.identifier.isNull());
    // Each default-built info gets an identifier of its own, unlike a copy, which keeps the one it
    // was copied from.
    EXPECT_NE(LogChannelInfo().identifier, info.identifier);
    EXPECT_GE(static_cast<std::int64_t>(info.cacheTime), before);
    EXPECT_LE(static_cast<std::int64_t>(info.cacheTime), after);
}

TEST(LogChannelInfo, ACopySharesSourceAndFormatterAndNothingOfTheRunTime)
{
    const InfoPtr source = makeInfo(L"source");
    const InfoPtr info = makeInfo(L"speed");
    info->setSourceChannel(source);
    info->formatText = L"999";
    info->updateFormatter();
    info->ensureSensorInfo().name = L"sensor";
    // The handle is only a non-null number. Like 101, 7 and the 5 below, it differs from the
    // default, so a value carried into the copy would show.
    info->setStorageItem(reinterpret_cast<OB5_Item>(0x10), 101, 7);
    info->limitsStamp().store(5);
    const InfoPtr further = makeInfo(L"further");
    info->addSource(further);

    const InfoPtr copy = LogChannelInfo::makeShared(*info);
    EXPECT_EQ(copy->sourceChannel(), source);
    EXPECT_EQ(copy->furtherSources().size(), 1u);
    EXPECT_EQ(copy->formatter.get(), info->formatter.get());
    EXPECT_EQ(copy->identifier, info->identifier);
    EXPECT_FALSE(copy->sensorInfo());
    EXPECT_EQ(copy->storageItem(), nullptr);
    EXPECT_EQ(copy->itemTypeId(), -1);
    EXPECT_EQ(copy->itemBookmark(), -1);
    EXPECT_EQ(copy->limitsStamp().load(), -1);
    // The copy must refer to its own shared owner. Had it taken over the original's weak pointer,
    // lock() would return info instead.
    EXPECT_EQ(copy->weak_from_this().lock(), copy);
    copy->name = L"changed";
    copy->units = UnitID(L"km/h", L"speed");
    EXPECT_EQ(info->name, String(L"speed"));
    EXPECT_TRUE(info->units.isEmpty());
    EXPECT_EQ(source->derivedInfos().size(), 1u) << "a copy is not on its source's list";

    // The three ways to copy differ in the sensor information: makeShared and cloneBare leave it
    // out, while clone makes a second sensor object with the same content.
    const InfoPtr bare = LogChannelInfo::cloneBare(*info);
    EXPECT_FALSE(bare->sensorInfo());
    const InfoPtr cloned = LogChannelInfo::clone(*info);
    ASSERT_TRUE(cloned->sensorInfo());
    EXPECT_NE(cloned->sensorInfo().get(), info->sensorInfo().get());
    EXPECT_EQ(cloned->sensorInfo()->name, String(L"sensor"));
}

TEST(LogChannelInfo, ADeepCloneIsANewTreeWithTheSameIdentifiers)
{
    const InfoPtr parent = makeInfo(L"parent");
    parent->ensureSensorInfo();
    const InfoPtr first = makeInfo(L"first");
    const InfoPtr second = makeInfo(L"second");
    const InfoPtr grandchild = makeInfo(L"grandchild");
    // The order of these calls is the order of the parent's derived list, and the loop below pairs
    // clone and original by that index.
    first->setSourceChannel(parent);
    second->setSourceChannel(parent);
    grandchild->setSourceChannel(first);

    const InfoPtr clone = LogChannelInfo::deepClone(*parent);
    EXPECT_NE(clone, parent);
    EXPECT_EQ(clone->identifier, parent->identifier);
    ASSERT_TRUE(clone->sensorInfo());
    EXPECT_NE(clone->sensorInfo().get(), parent->sensorInfo().get());
    // An ASSERT, because the loop indexes two entries and must not run on a shorter list.
    ASSERT_EQ(clone->derivedInfos().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const InfoPtr& copy = clone->derivedInfos()[i];
        const InfoPtr& original = parent->derivedInfos()[i];
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->identifier, original->identifier);
        // The links inside the new tree must lead to the clone. A copied link would still name the
        // old parent, as it does after makeShared.
        EXPECT_EQ(copy->sourceChannel(), clone);
        EXPECT_EQ(copy->runtimeIndex(), -1);
    }
    ASSERT_EQ(clone->derivedInfos()[0]->derivedInfos().size(), 1u);
    EXPECT_EQ(clone->derivedInfos()[0]->derivedInfos()[0]->name, String(L"grandchild"));
    EXPECT_TRUE(clone->hasDerived(clone->derivedInfos()[0]->derivedInfos()[0].get()));
    // hasDerived goes by the object, not by the identifier: the original grandchild has the same
    // identifier as its copy and is still not found in the cloned tree.
    EXPECT_FALSE(clone->hasDerived(grandchild.get()));
    // The tree belongs to the clone.
    clone->setSampleCount(9);
    // setSampleCount passes the count down through all levels: 9 set on the clone arrives two
    // levels below, and the original tree keeps its 0. Only the clone holds these infos, so the
    // derived list has to own them.
    EXPECT_EQ(clone->derivedInfos()[0]->derivedInfos()[0]->sampleCount, 9);
    EXPECT_EQ(grandchild->sampleCount, 0);
}

// Follows a chain root, middle, leaf and switches on OwnRate from the top down, so each step shows
// which info the walk stops at.
TEST(LogChannelInfo, RatesComeFromTheNearestInfoWithItsOwn)
{
    const InfoPtr root = makeInfo();
    root->rate = {RateSpec::Fixed, 10, 1000};
    const InfoPtr middle = makeInfo();
    middle->setSourceChannel(root);
    middle->rate = {RateSpec::Variable, 1, 1};
    const InfoPtr leaf = makeInfo();
    leaf->setSourceChannel(middle);

    // A root without the own-rate bit reports its own; a derived info its source's.
    EXPECT_EQ(root->rateSpec(), (RateSpec{RateSpec::Fixed, 10, 1000}));
    // The middle info has a Variable rate but not the OwnRate bit, so the walk passes it and ends
    // at the root with Fixed, 10, 1000.
    EXPECT_EQ(leaf->rateSpec(), root->rate);
    EXPECT_TRUE(leaf->isFixedRate());
    // The root supplies the rate here only because the chain ends there. Without the OwnRate bit
    // it does not count as a rate source.
    EXPECT_FALSE(leaf->hasRateSource());
    middle->flags |= LogChannelInfo::OwnRate;
    EXPECT_EQ(leaf->rateSpec(), middle->rate);
    EXPECT_TRUE(leaf->isVariableRate());
    EXPECT_EQ(leaf->rateSource(), middle);
    leaf->flags |= LogChannelInfo::OwnRate;
    // rateSpec begins with the info itself and rateSource one step above it. With its own bit set
    // the leaf is Constant, while its rate source is still the middle info.
    leaf->rate = RateSpec::ofKind(RateSpec::Constant);
    EXPECT_TRUE(leaf->isConstant());
    EXPECT_EQ(leaf->rateSource(), middle) << "from the source on";

    // The element format and the input kind come from the root.
    root->sampleWidth = 8;
    root->flags |= LogChannelInfo::CanInput;
    EXPECT_EQ(leaf->elementSize(), 8);
    EXPECT_TRUE(leaf->isCanInput());
    EXPECT_FALSE(leaf->isCcpInput());
    EXPECT_EQ(root->elementSize(), 8);
    // A derived info's own sampleWidth is ignored: with 1 here and 8 at the root, elementSize
    // still gives 8.
    leaf->sampleWidth = 1;
    EXPECT_EQ(leaf->elementSize(), 8);
}

TEST(LogChannelInfo, AcceptsLoggerModelsByTheRootsSourceKind)
{
    const InfoPtr root = makeInfo();
    const InfoPtr derived = makeInfo();
    derived->setSourceChannel(root);
    derived->sourceKind = 4;   // not the one that counts
    // Runs the root through the kinds while the derived info stays at 4. If the derived kind were
    // used, code 29 would be accepted in every round.
    for (const int kind : {0, 1, 2, 3, 4, 5, 6, 8}) {
        root->sourceKind = kind;
        // These four codes go with kind 1 alone, 21 with none of the tested kinds, and the codes
        // in the last loop with kinds 4 and 5. So code 30 is accepted for kind 1 and refused for
        // 4, and code 29 the other way round.
        for (const int code : {25, 28, 30, 31})
            EXPECT_EQ(derived->acceptsLoggerModel(code), kind == 1) << code << " " << kind;
        EXPECT_FALSE(derived->acceptsLoggerModel(21)) << kind;
        for (const int code : {29, 0, 32, 99})
            EXPECT_EQ(derived->acceptsLoggerModel(code), kind == 4 || kind == 5) << code << " " << kind;
    }
}

TEST(LogChannelInfo, AddingSources)
{
    const InfoPtr a = makeInfo(L"a");
    const InfoPtr child = makeInfo(L"child");
    const InfoPtr grandchild = makeInfo(L"grandchild");
    child->setSourceChannel(a);
    grandchild->setSourceChannel(child);
    // An info itself, or one derived from it at any depth, is refused as a source without an
    // exception. Here the grandchild is two levels down, and both source and further sources stay
    // empty.
    a->addSource(a);
    a->addSource(grandchild);
    EXPECT_EQ(a->sourceChannel(), nullptr);
    EXPECT_TRUE(a->furtherSources().empty());

    // The first source takes its sample format; a second one is a further source.
    const InfoPtr first = makeInfo(L"first");
    first->rawType = 0x48;
    first->sampleWidth = 8;
    first->sampleCount = 40;
    const InfoPtr second = makeInfo(L"second");
    // Before this call a has the default raw type and width, 2 and 2. Adding the first source
    // brings in 0x48, 8 and the count of 40.
    a->addSource(first);
    a->addSource(second);
    EXPECT_EQ(a->sourceChannel(), first);
    EXPECT_EQ(a->rawType, 0x48);
    EXPECT_EQ(a->sampleWidth, 8);
    EXPECT_EQ(a->sampleCount, 40);
    ASSERT_EQ(a->furtherSources().size(), 1u);
    EXPECT_EQ(a->furtherSources()[0].lock(), second);
    EXPECT_EQ(a->sourceGuid(), first->identifier);

    a->setSource(first);   // already the source: nothing
    EXPECT_EQ(a->sourceChannel(), first);
    // setSource replaces the source, where addSource would have put it among the further ones. A
    // null pointer clears it, and the source identifier becomes null with it.
    a->setSource(second);
    EXPECT_EQ(a->sourceChannel(), second);
    a->setSource(nullptr);
    EXPECT_EQ(a->sourceChannel(), nullptr);
    EXPECT_TRUE(a->sourceGuid().isNull());

    // Detaching takes an info off its source's list.
    EXPECT_TRUE(a->hasDerived(grandchild.get()));
    child->detachSource();
    EXPECT_FALSE(a->hasDerived(grandchild.get()));
    EXPECT_EQ(child->sourceChannel(), nullptr);
}

TEST(LogChannelInfo, ALoopOfSourcesIsFoundAndEndsEveryWalk)
{
    const InfoPtr a = makeInfo(L"a");
    const InfoPtr b = makeInfo(L"b");
    // Two addSource calls do close the loop a, b, a, so the walks cannot count on a graph without
    // loops and each must end by itself.
    a->addSource(b);
    b->addSource(a);
    // Written as a try block rather than EXPECT_THROW because the message is checked too.
    try {
        a->checkSourceGraph(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message(), String(L"Cyclic channel source graph detected."));
    }
    // In a loop the walk ends where it began: from a over b back to a, and from b over a back to
    // b. The rate is then the info's own, and as neither has OwnRate there is no rate source.
    EXPECT_EQ(a->rootSource(), a);
    EXPECT_EQ(b->rootSource(), b);
    EXPECT_EQ(a->rateSpec(), a->rate);
    EXPECT_EQ(a->rateSource(), nullptr);
    // Which size comes out is left open; the call only has to return.
    a->elementSize();

    // A loop above the info that does not pass it.
    const InfoPtr c = makeInfo(L"c");
    // From c the way is a, b, a, b and so on, never c again. A walk that compared only with its
    // starting point would not end, so the infos already passed have to count.
    c->addSource(a);
    EXPECT_THROW(c->checkSourceGraph(nullptr), kelm::InternalException);
    // Where the walk stops inside the loop is not laid down, only that it gives an info.
    EXPECT_NE(c->rootSource(), nullptr);
    c->setSourceChannel(b);   // does not hang

    // A chain without a loop: whether it passes the other info.
    const InfoPtr root = makeInfo();
    const InfoPtr middle = makeInfo();
    const InfoPtr leaf = makeInfo();
    middle->setSourceChannel(root);
    leaf->setSourceChannel(middle);
    // The result tells whether the given info is met on the way up, at the end (root) or in
    // between (middle). The direction matters: from the root the leaf is not met.
    EXPECT_TRUE(leaf->checkSourceGraph(root));
    EXPECT_TRUE(leaf->checkSourceGraph(middle));
    EXPECT_FALSE(leaf->checkSourceGraph(a));
    EXPECT_FALSE(root->checkSourceGraph(leaf));
    EXPECT_EQ(leaf->rootSource(), root);
    // For an info without a source the root source is null, not the info itself, so a caller has
    // to handle null.
    EXPECT_EQ(root->rootSource(), nullptr);
}

TEST(LogChannelInfo, BindingTheSourceChannel)
{
    const InfoPtr source = makeInfo(L"source");
    const InfoPtr derived = makeInfo(L"derived");
    derived->setSourceChannel(source);
    TestChannel other(makeInfo(L"other"));
    try {
        // A channel can be bound only if the info it holds is the one the derived info is already
        // linked to. This one holds another info, and the failed call must leave the link as it
        // was.
        derived->bindSourceChannel(other);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), String(L"Invalid source channel fixup"));
    }
    EXPECT_EQ(derived->sourceChannel(), source) << "nothing bound";

    const InfoPtr orphan = makeInfo(L"orphan");
    TestChannel channel(source);
    try {
        // Here the channel holds a usable info but the orphan has no source link to compare it
        // with, which is an error with its own message. The link has to be set before the binding.
        orphan->bindSourceChannel(channel);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), String(L"Invalid source info in channel fixup routine"));
    }
    EXPECT_EQ(orphan->sourceChannel(), nullptr);

    // Bound, the source is whatever the channel holds now.
    derived->bindSourceChannel(channel);
    const InfoPtr replaced = LogChannelInfo::clone(*source);
    replaced->name = L"replaced";
    channel.setInfo(replaced);
    EXPECT_EQ(derived->sourceChannel(), replaced);
    EXPECT_EQ(derived->sourceGuid(), source->identifier) << "the link is not the binding";
    // Detaching ends the binding as well as the link; otherwise the channel would go on supplying
    // a source.
    derived->detachSource();
    EXPECT_EQ(derived->sourceChannel(), nullptr);
}

TEST(LogChannelInfo, DerivedInfosLoseTheirSourceWithIt)
{
    auto source = makeInfo(L"source");
    const InfoPtr derived = makeInfo(L"derived");
    const InfoPtr other = makeInfo(L"other");
    derived->setSourceChannel(source);
    other->setSourceChannel(source);
    ASSERT_EQ(source->derivedInfos().size(), 2u);
    // removeDerived takes an index. Index 0 removes the first info and moves the other one up;
    // index 5 is past the end of the remaining list and does nothing.
    source->removeDerived(0);
    source->removeDerived(5);
    ASSERT_EQ(source->derivedInfos().size(), 1u);
    EXPECT_EQ(source->derivedInfos()[0], other);
    TestChannel channel(source);
    other->bindSourceChannel(channel);
    const InfoPtr replacement = makeInfo();
    // The channel has to let go of the old info before the reset below. While it held that info,
    // the reset would not destroy it and the link would stay.
    channel.setInfo(replacement);
    source.reset();
    EXPECT_EQ(other->sourceChannel(), replacement) << "the binding follows the channel, not its old record";
    EXPECT_TRUE(other->sourceGuid().isNull()) << "the link is gone";
    EXPECT_EQ(derived->sourceChannel(), nullptr);
}

TEST(LogChannelInfo, Units)
{
    LogChannelInfo info;
    info.units = UnitID(L"km/h", L"speed");
    // The return value says whether anything changed, so setting equal units gives false.
    EXPECT_FALSE(info.setUnits(UnitID(L"km/h", L"speed")));
    EXPECT_EQ(info.units, UnitID(L"km/h", L"speed"));

    info.setUnitsOverride(UnitID(L"mph", L"speed"));
    EXPECT_EQ(info.effectiveUnits(), UnitID(L"mph", L"speed"));
    // The units are the same as before, yet the result is true because setting units also drops an
    // override, and that alone is a change.
    EXPECT_TRUE(info.setUnits(UnitID(L"km/h", L"speed"))) << "the override goes";
    EXPECT_TRUE(info.unitsOverride.isEmpty());
    EXPECT_EQ(info.effectiveUnits(), info.units);

    UnitID qualified(L"m", L"length");
    qualified.qualifier = L"q";
    EXPECT_TRUE(info.setUnits(qualified));
    EXPECT_EQ(info.units, qualified);
    // This text is a special case that clears unit and quantity but leaves the qualifier set just
    // above.
    EXPECT_TRUE(info.setUnits(UnitID(L"unitless:")));
    EXPECT_TRUE(info.units.unit.empty());
    EXPECT_TRUE(info.units.quantity.empty());
    EXPECT_EQ(info.units.qualifier, String(L"q")) << "only unit and quantity";
    // Only the exact text form empties them.
    EXPECT_TRUE(info.setUnits(UnitID(L"unitless:x")));
    EXPECT_EQ(info.units.quantity, String(L"unitless"));

    EXPECT_TRUE(info.setUnitsOverride(UnitID(L"s", L"time")));
    EXPECT_FALSE(info.setUnitsOverride(UnitID(L"s", L"time")));

    LogChannelInfo other;
    other.units = UnitID(L"V", L"voltage");
    other.unitsOverride = UnitID(L"mV", L"voltage");
    other.scaleUnits = UnitID(L"bar", L"pressure");
    other.scale = 2.5;
    other.offset = -1.0;
    // Copies units, override, scale units, scale and offset together; a scale without its units
    // would give wrong numbers to whoever displays them.
    info.assignUnits(other);
    EXPECT_EQ(info.units, other.units);
    EXPECT_EQ(info.unitsOverride, other.unitsOverride);
    EXPECT_EQ(info.scaleUnits, other.scaleUnits);
    EXPECT_EQ(info.scale, 2.5);
    EXPECT_EQ(info.offset, -1.0);
}

TEST(LogChannelInfo, SensorInformationAndTheRawFlag)
{
    const InfoPtr root = makeInfo();
    root->flags |= LogChannelInfo::RawSamples;
    const InfoPtr derived = makeInfo();
    derived->setSourceChannel(root);
    // A derived info without a sensor or a rate of its own takes the flag from its source.
    derived->updateRawFlag();
    EXPECT_TRUE(derived->hasFlag(LogChannelInfo::RawSamples));

    auto sensor = kelm::makeRC<vlx::LogSensorInfo>();
    // The limits are given in reverse on purpose: limitsFromSensor puts them in order, so 80 and
    // -20 become minimum -20 and maximum 80.
    sensor->minimum = 80.0;
    sensor->maximum = -20.0;
    derived->setSensorInfo(sensor);
    EXPECT_FALSE(derived->hasFlag(LogChannelInfo::RawSamples)) << "a sensor scales the samples";
    EXPECT_EQ(derived->sensorInfo().get(), sensor.get());
    derived->limitsFromSensor();
    EXPECT_EQ(derived->minimum, -20.0);
    EXPECT_EQ(derived->maximum, 80.0);

    // A root keeps its flag; its direct derived infos follow their source.
    root->flags &= ~LogChannelInfo::RawSamples;
    derived->setSensorInfo(nullptr);
    root->setSensorInfo(sensor);
    EXPECT_FALSE(root->hasFlag(LogChannelInfo::RawSamples));
    EXPECT_FALSE(derived->hasFlag(LogChannelInfo::RawSamples));
    // The flag is set directly, which tells nobody. The setSensorInfo call on the root then
    // updates the derived info, which needs no call of its own.
    root->flags |= LogChannelInfo::RawSamples;
    root->setSensorInfo(nullptr);
    EXPECT_TRUE(root->hasFlag(LogChannelInfo::RawSamples));
    EXPECT_TRUE(derived->hasFlag(LogChannelInfo::RawSamples));
    // An own rate also ends the raw state, even though the source is still raw and no sensor is
    // set.
    derived->flags |= LogChannelInfo::OwnRate;
    derived->updateRawFlag();
    EXPECT_FALSE(derived->hasFlag(LogChannelInfo::RawSamples));

    LogChannelInfo info;
    // Without sensor information the limits are left alone.
    info.limitsFromSensor();
    EXPECT_EQ(info.minimum, 0.0);
    info.formatText = L"99.9";
    info.updateFormatter();
    EXPECT_NE(dynamic_cast<const vlx::V1Formatter*>(info.formatter.get()), nullptr);
    // The formatter follows formatText only when updateFormatter is called; empty text then
    // removes it.
    info.formatText.clear();
    info.updateFormatter();
    EXPECT_FALSE(info.formatter);
}

TEST(LogChannelInfo, ScaledValues)
{
    LogChannelInfo info;
    info.scale = 2.0;
    info.offset = 1.0;
    // The result is value times scale plus offset, as a float64 whatever the sample's type: 1.5 *
    // 2 + 1 = 4, -0.25 gives 0.5 and -3 gives -5.
    EXPECT_EQ(info.scaledValue(Sample::real32(1.5)), Sample::real(4.0));
    EXPECT_EQ(info.scaledValue(Sample::real(-0.25)), Sample::real(0.5));
    EXPECT_EQ(info.scaledValue(Sample::signedInteger(-3)), Sample::real(-5.0));
    // The type is signed, so all bits set read as -1, and -1 * 2 + 1 = -1.
    EXPECT_EQ(info.scaledValue(Sample::make(0x82, 0xFFFFFFFFFFFFFFFFull)), Sample::real(-1.0));
    info.scale = 1.0;
    info.offset = 0.0;
    // The largest 64-bit value, 2^64 - 1, has no exact double and rounds up to 2^64. Even with
    // scale 1 and offset 0 the sample is converted and not passed through.
    EXPECT_EQ(info.scaledValue(Sample::unsignedInteger(~std::uint64_t{0})), Sample::real(18446744073709551616.0));
    EXPECT_EQ(info.scaledValue(Sample::make(0x02, 7)), Sample::real(7.0));
}

TEST(LogChannelInfo, SettingsArchive)
{
    LogChannelInfo info;
    // Set away from the defaults, so that a load which reset the filter would be noticed.
    info.filter = LogFilterKind::Gaussian;
    info.filterHz1 = 3.5;
    readSettings("<channel minimum=\"10\" maximum=\"5\" enabled=\"0\" auto_range=\"1\" resample=\"1\""
                 " resample_ms=\"2.5\" cache_time=\"1234\" canspec=\"0x100\"><script>'a' * 2</script>"
                 "<comment>note</comment></channel>",
                 info);
    // The archive has minimum 10 and maximum 5; loading puts them in order.
    EXPECT_EQ(info.minimum, 5.0);
    EXPECT_EQ(info.maximum, 10.0);
    EXPECT_FALSE(info.hasFlag(LogChannelInfo::Enabled));
    EXPECT_TRUE(info.hasFlag(LogChannelInfo::AutoRange));
    EXPECT_TRUE(info.hasFlag(LogChannelInfo::FixedOutputRate));
    EXPECT_EQ(info.requestedPeriod, 2.5);
    EXPECT_EQ(info.cacheTime, 1234u);
    EXPECT_EQ(info.canSpec, String(L"0x100"));
    EXPECT_EQ(info.script, String(L"'a' * 2"));
    EXPECT_EQ(info.comment, String(L"note"));
    // Without an "adjustment" element the filter settings stay.
    EXPECT_EQ(info.filter, LogFilterKind::Gaussian);
    EXPECT_EQ(info.filterHz1, 3.5);

    // Absent attributes leave the settings; an adjustment channel reads its element.
    readSettings("<channel is_adjustment=\"1\"><adjustment base=\"rpm\" filter=\"Highpass\" declick=\"Declick\""
                 " offset=\"2.5\" filter_hz1=\"4\" filter_taps=\"7\" declick_thold_t=\"132\" declick_thold=\"-3\""
                 " declick_max_width=\"9\"/></channel>",
                 info);
    EXPECT_EQ(info.minimum, 5.0);
    EXPECT_EQ(info.script, String(L"'a' * 2"));
    EXPECT_TRUE(info.hasFlag(LogChannelInfo::Adjustment));
    EXPECT_EQ(info.adjustmentBase, String(L"rpm"));
    EXPECT_EQ(info.filter, LogFilterKind::Highpass);
    EXPECT_EQ(info.declick, LogDeclickKind::Declick);
    EXPECT_EQ(info.adjustmentOffset.type(), 72) << "no type: a float64";
    EXPECT_EQ(info.adjustmentOffset.toDouble(), 2.5);
    EXPECT_EQ(info.filterHz1, 4.0);
    EXPECT_EQ(info.filterHz2, 100.0);
    EXPECT_EQ(info.filterTaps, 7u);
    // The stored type decides how the threshold text is read, here as a signed integer of type
    // 132. It has to survive the round trip at the end as well.
    EXPECT_EQ(info.declickThreshold.type(), 132);
    EXPECT_EQ(info.declickThreshold.toDouble(), -3.0);
    EXPECT_EQ(info.declickMaxWidth, 9u);

    // An archive that fails part-way changes nothing.
    const String digest = info.settingsDigest();
    // Only "yes" cannot be read. The valid auto_range, cache_time and script beside it must not be
    // taken either, so loading may change the info only after everything has been read.
    EXPECT_THROW(readSettings("<channel auto_range=\"0\" cache_time=\"77\" is_adjustment=\"yes\">"
                              "<script>new</script></channel>",
                              info),
                 kelm::ArchiveException);
    // The digest covers the settings together, so one comparison shows that none of them moved.
    EXPECT_EQ(info.settingsDigest(), digest);
    EXPECT_EQ(info.script, String(L"'a' * 2"));

    // What is written reads back the same.
    LogChannelInfo back;
    readSettings(writeSettings(info), back);
    EXPECT_EQ(writeSettings(back), writeSettings(info));
    EXPECT_EQ(back.settingsDigest(), info.settingsDigest());
    EXPECT_EQ(back.declickThreshold.type(), 132);
    EXPECT_EQ(back.cacheTime, 1234u);
}

TEST(LogChannelInfo, FilterAndDeclickKindsByTheirStoredNames)
{
    LogChannelInfo info;
    info.flags |= LogChannelInfo::Adjustment;
    info.filter = LogFilterKind::Gaussian;
    const std::string written = writeSettings(info);
    // The stored name is spelled this way, and the table below shows that the reader knows only
    // this spelling. Writing it differently would make settings already stored load as None.
    EXPECT_NE(written.find("filter=\"Guassian\""), std::string::npos) << written;
    EXPECT_NE(written.find("declick=\"None\""), std::string::npos) << written;
    // A kind outside the named ones is written as empty text, which loads as None. In XML such a
    // number is lost, unlike in a binary archive.
    info.filter = static_cast<LogFilterKind>(9);
    EXPECT_NE(writeSettings(info).find("filter=\"\""), std::string::npos) << "a kind without a name";

    const struct
    {
        const char* name;
        LogFilterKind want;
    } names[] = {{"Guassian", LogFilterKind::Gaussian}, {"Gaussian", LogFilterKind::None},
                 {"", LogFilterKind::None},              {"Bandstop", LogFilterKind::Bandstop},
                 {"Average", LogFilterKind::Average},    {"Median", LogFilterKind::None}};
    for (const auto& name : names) {
        LogChannelInfo read;
        // Starts from Lowpass, so that a None in the result must come from reading an unknown name
        // and not from the default.
        read.filter = LogFilterKind::Lowpass;
        // The declick text has one character too many: names must match as a whole, so it gives
        // None.
        readSettings(std::string("<channel is_adjustment=\"1\"><adjustment filter=\"") + name.name +
                         "\" declick=\"Declick!\"/></channel>",
                     read);
        EXPECT_EQ(read.filter, name.want) << name.name;
        EXPECT_EQ(read.declick, LogDeclickKind::None) << name.name;
    }
}

TEST(LogChannelInfo, ABinaryArchiveKeepsTheKindsAsNumbers)
{
    LogChannelInfo info;
    info.flags |= LogChannelInfo::Adjustment;
    info.filter = static_cast<LogFilterKind>(9);
    info.declick = LogDeclickKind::Declick;
    info.script = L"'x'";
    info.minimum = -2.0;
    info.adjustmentOffset = kelm::NumberValue::fromInt64(-7, kelm::NumberValue::Int16);
    std::stringstream bytes;
    {
        // A stringstream is both an input and an output stream; the cast picks the constructor.
        // The block ends the archive before the bytes are taken, so nothing can remain in it.
        kelm::Archive out(static_cast<std::ostream&>(bytes), kelm::Archive::Save);
        info.serializeSettings(out);
    }
    const std::string stored = bytes.str();
    // The two kinds are the 32-bit integers after the base text.
    const std::int32_t nine = 9;
    // Looks for the four bytes of the number 9 as they lie in memory, 09 00 00 00 on a
    // little-endian machine.
    EXPECT_NE(stored.find(std::string(reinterpret_cast<const char*>(&nine), 4)), std::string::npos);

    LogChannelInfo back;
    std::stringstream input(stored);
    kelm::Archive in(static_cast<std::istream&>(input), kelm::Archive::Load);
    back.serializeSettings(in);
    // The number comes back as it was although no kind has it, since the binary form does not go
    // through the names.
    EXPECT_EQ(static_cast<int>(back.filter), 9);
    EXPECT_EQ(back.declick, LogDeclickKind::Declick);
    EXPECT_EQ(back.script, String(L"'x'"));
    EXPECT_EQ(back.minimum, -2.0);
    EXPECT_EQ(back.adjustmentOffset.type(), 130);
    EXPECT_EQ(back.adjustmentOffset.toDouble(), -7.0);
    EXPECT_EQ(back.settingsDigest(), info.settingsDigest());
}

TEST(LogChannelInfo, TheDigestOfKnownSettingsIsFixed)
{
    // Digests are kept with stored data: the text, its conversion and the hash must stay
    // exactly as they are. The second has every setting, text to escape, a character beyond
    // 16 bits and a cache time above 32 bits.
    LogChannelInfo plain;
    // The cache time is part of the digest and starts as the current time, so it must be fixed for
    // the digest to be repeatable.
    plain.cacheTime = 0;
    LogChannelInfo full;
    full.flags |= LogChannelInfo::Adjustment | LogChannelInfo::AutoRange | LogChannelInfo::FixedOutputRate;
    full.minimum = -12.5;
    // A third of a million has no finite decimal form, so the digest also depends on how many
    // digits a number is written with.
    full.maximum = 1e6 / 3;
    full.requestedPeriod = 0.25;
    full.cacheTime = 0x01D9A2B3C4D5E6F7u;
    full.script = L"'Oil' < 2 && \"x\" ]]> y";
    full.canSpec = L"id=0x7E8";
    full.comment = L"Temperature \u00B0C \U0001F600";
    full.adjustmentBase = L"Speed";
    full.filter = LogFilterKind::Gaussian;
    full.declick = LogDeclickKind::Declick;
    full.adjustmentOffset = kelm::NumberValue::fromInt64(-7, kelm::NumberValue::Int16);
    full.filterHz1 = 2.5;
    full.filterHz2 = 50.0;
    full.filterTaps = 31;
    full.declickThreshold = kelm::NumberValue::fromDouble(0.125);
    full.declickMaxWidth = 4;
    const struct
    {
        const LogChannelInfo& info;
        // Eight hexadecimal groups without leading zeros: the fourth group of the first digest has
        // only seven digits. Padding the groups would change digests already stored.
        const wchar_t* want;
    } cases[] = {
        {plain, L"A3C992B4 31D2D66E AD6F25A8 FA473ED 7ADD62E7 8E487659 65548838 A197D215"},
        {full, L"5AB08AD7 FE5E9C71 BD010000 B326378A 8B70EB81 3705586B A95A7167 D24DF472"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.info.settingsDigest(), String(c.want)) << writeSettings(c.info);
}

TEST(LogChannelInfo, EverySettingChangesTheDigest)
{
    // Every variant is copied from this one object. Infos built separately could differ in cache
    // time, and their digests would then differ without any change of setting.
    const LogChannelInfo base;
    const String digest = base.settingsDigest();
    EXPECT_EQ(digest, LogChannelInfo(base).settingsDigest());
    EXPECT_EQ(std::count(digest.begin(), digest.end(), L' '), 7);

    using Change = void (*)(LogChannelInfo&);
    // The flags are toggled rather than set, so each entry changes its bit whatever the default
    // is. A new setting needs an entry here, or nothing checks that it counts.
    const Change changes[] = {
        [](LogChannelInfo& i) { i.flags ^= LogChannelInfo::Enabled; },
        [](LogChannelInfo& i) { i.flags ^= LogChannelInfo::AutoRange; },
        [](LogChannelInfo& i) { i.flags ^= LogChannelInfo::FixedOutputRate; },
        [](LogChannelInfo& i) { i.flags ^= LogChannelInfo::Adjustment; },
        [](LogChannelInfo& i) { i.minimum = -1.0; },
        [](LogChannelInfo& i) { i.maximum = 1.0; },
        [](LogChannelInfo& i) { i.requestedPeriod = 0.5; },
        [](LogChannelInfo& i) { i.cacheTime += 1; },
        [](LogChannelInfo& i) { i.script = L"1"; },
        [](LogChannelInfo& i) { i.canSpec = L"x"; },
        [](LogChannelInfo& i) { i.comment = L"x"; },
    };
    for (std::size_t n = 0; n < std::size(changes); ++n) {
        LogChannelInfo changed(base);
        changes[n](changed);
        EXPECT_NE(changed.settingsDigest(), digest) << n;
    }
    // The adjustment settings count for an adjustment channel.
    LogChannelInfo adjusted(base);
    adjusted.flags |= LogChannelInfo::Adjustment;
    const String adjustedDigest = adjusted.settingsDigest();
    // Each value has to differ from its default to prove anything, such as 1 tap against 51. The
    // offset comes twice, as float64 1 and as Int32 0, and both must give a new digest.
    const Change adjustments[] = {
        [](LogChannelInfo& i) { i.adjustmentBase = L"b"; },
        [](LogChannelInfo& i) { i.filter = LogFilterKind::Average; },
        [](LogChannelInfo& i) { i.declick = LogDeclickKind::Declick; },
        [](LogChannelInfo& i) { i.adjustmentOffset = kelm::NumberValue::fromDouble(1.0); },
        [](LogChannelInfo& i) { i.adjustmentOffset = kelm::NumberValue::fromInt64(0, kelm::NumberValue::Int32); },
        [](LogChannelInfo& i) { i.filterHz1 = 1.0; },
        [](LogChannelInfo& i) { i.filterHz2 = 1.0; },
        [](LogChannelInfo& i) { i.filterTaps = 1; },
        [](LogChannelInfo& i) { i.declickThreshold = kelm::NumberValue::fromDouble(1.0); },
        [](LogChannelInfo& i) { i.declickMaxWidth = 1; },
    };
    for (std::size_t n = 0; n < std::size(adjustments); ++n) {
        LogChannelInfo changed(adjusted);
        adjustments[n](changed);
        EXPECT_NE(changed.settingsDigest(), adjustedDigest) << n;
    }
    // What is not a setting does not count.
    LogChannelInfo renamed(base);
    renamed.name = L"other";
    // The taps are changed from 51 to 3, but without the Adjustment flag they are not part of the
    // digest; the name never is.
    renamed.filterTaps = 3;
    EXPECT_EQ(renamed.settingsDigest(), digest);
}
