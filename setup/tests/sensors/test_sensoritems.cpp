/*
 * Exercises the free functions that create, name, scale and classify sensor items, run against a
 * live SetupModel rather than mocks. The fixture puts one setup item into an undo-capable store,
 * hands that store to the model and attaches a command history, so a test can check both what an
 * edit stored and whether it became an undo step. Sensors enter the setup through add() and
 * named() as bare items, or through createSensorItem(), which also fills in their content. Edits
 * whose undo behaviour matters go through step(), which compares the undo position before and
 * after. The remaining tests are tables of cases that share the model but take a fresh sensor per
 * case.
 */
#include "sensors/setup_sensoritems.h"

#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// One input/output pair of a function table. The defaulted comparison is exact on both doubles, so
// an expected table has to match to the last bit.
struct Point
{
    double input;
    double output;

    friend bool operator==(const Point&, const Point&) = default;
};

// One condition of a logic sensor, for comparison as a whole. The stored bytes are widened to int,
// so a failed expectation can show them as numbers and not as characters.
struct ConditionRow
{
    double value;
    int comparator;
    int logic;

    friend bool operator==(const ConditionRow&, const ConditionRow&) = default;
};

// Reads the pairs in child order. A missing input or output shows up as -1, which keeps it apart
// from a stored 0.
std::vector<Point> pointsOf(SetupItem& sensor)
{
    std::vector<Point> points;
    for (std::int32_t i = 0; i < sensor.childCount(TID_FT_IOPAIR); ++i) {
        const kelm::RCPtr<SetupItem> point = sensor.childAt(TID_FT_IOPAIR, i);
        points.push_back({point->getValueOr<double>(VID_FTI_DOUBLE, -1), point->getValueOr<double>(VID_FTO_DOUBLE, -1)});
    }
    return points;
}

} // namespace

// A setup model over a store holding just the setup item, with a history; every test runs
// inside one named edit scope, and steps of their own are scopes of their own.
class SensorItemsTest : public ::testing::Test
{
protected:
    SensorItemsTest()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        // The item has to be in the store before the storage is moved into the model, and setup()
        // later dereferences the setup item without a check.
        OB5_appendItems(OB5_getRoot(storage->session().handle()), 23, 1);
        m_model = std::make_shared<SetupModel>(std::move(storage));
        m_model->setUndoHandler(&m_history);
    }
    // Detaches the history, so that the model keeps no pointer to it even if some other shared_ptr
    // holds the model longer than the fixture does.
    ~SensorItemsTest() override { m_model->setUndoHandler(nullptr); }

    // Runs the edit as one named step; answers whether it recorded one.
    bool step(const std::function<void()>& edit)
    {
        const std::int32_t before = m_model->undoPosition();
        {
            // The inner block ends the scope before the position is read again. An edit that
            // changes nothing leaves the position where it was, and step() then answers false.
            kelm::SetupUndoScope scope(*m_model, kelm::String(L"step"));
            edit();
        }
        return m_model->undoPosition() != before;
    }

    SetupItemImpl& setup() { return *m_model->setupItem(); }
    SensorItemPtr add(std::uint16_t typeId) { return setup().insertChild(typeId, -1); }
    SensorItemPtr named(std::uint16_t typeId, const wchar_t* name)
    {
        SensorItemPtr item = add(typeId);
        item->setString(VID_NAME, name);
        return item;
    }

    // Declared before m_model, so it is destroyed after the fixture has released the model that
    // points to it.
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_model;
};

// A free name is returned as it is. A taken one gets the lowest number, counted from 0, that makes
// it free among siblings of the same type, with case taken into account.
TEST_F(SensorItemsTest, UniqueNamesCountOnlySiblingsOfTheSameType)
{
    named(TID_SCALAR, L"Oil");
    named(TID_SCALAR, L"Oil0");
    named(TID_FUNCTION, L"Oil");
    named(TID_FUNCTION, L"Oil1");
    named(TID_MATHS, L"oil");
    // Scalars hold "Oil" and "Oil0", so the count moves on to "Oil1". Functions hold "Oil" and
    // "Oil1", so the gap "Oil0" is filled. The maths sensor is "oil", which does not clash with
    // "Oil".
    EXPECT_EQ(uniqueSensorName(setup(), L"Oil", TID_SCALAR), L"Oil1");
    EXPECT_EQ(uniqueSensorName(setup(), L"Oil", TID_FUNCTION), L"Oil0");
    EXPECT_EQ(uniqueSensorName(setup(), L"Oil", TID_MATHS), L"Oil");
    EXPECT_EQ(uniqueSensorName(setup(), L"Fuel", TID_SCALAR), L"Fuel");

    // Grandchildren do not count.
    named(TID_SCALAR, L"Deep")->insertChild(TID_SCALAR, -1)->setString(VID_NAME, L"Deep0");
    EXPECT_EQ(uniqueSensorName(setup(), L"Deep", TID_SCALAR), L"Deep0");

    // Fills in "Oil1" to "Oil11" beside "Oil" and "Oil0". The answer "Oil12" shows that the count
    // goes on past one digit.
    for (int i = 1; i < 12; ++i)
        named(TID_SCALAR, (L"Oil" + std::to_wstring(i)).c_str());
    EXPECT_EQ(uniqueSensorName(setup(), L"Oil", TID_SCALAR), L"Oil12");
}

// The unique name against a scan of the siblings' names, after random creations, renames,
// removals, undo and redo: the look-ups go through the group's name index, which must follow
// every one of them.
TEST_F(SensorItemsTest, UniqueNamesFollowEveryEditOfTheSiblings)
{
    // The names are chosen to run into each other: "Oil10" is a name of its own and also the first
    // numbered form of the base "Oil1".
    const std::wstring names[] = {L"Oil", L"Oil0", L"Oil1", L"Oil2", L"Oil10", L"Fuel", L"Fuel0", L"\u00d6l", L""};
    // The reference answer, worked out from the names the items hold at this moment without any
    // index. It must follow the same numbering rule as uniqueSensorName(), starting at 0.
    const auto scan = [this](const std::wstring& base) {
        std::set<std::wstring> taken;
        for (std::int32_t i = 0; i < setup().childCount(TID_SCALAR); ++i)
            taken.insert(setup().childAt(TID_SCALAR, i)->getString(VID_NAME).ToStdWstring());
        std::wstring candidate = base;
        for (unsigned number = 0; taken.count(candidate) != 0; ++number)
            candidate = base + std::to_wstring(number);
        return candidate;
    };
    // The fixed seed makes each run draw the same sequence, so the round number printed on a
    // failure is enough to reproduce it.
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        const std::wstring& name = names[random() % std::size(names)];
        const std::int32_t count = setup().childCount(TID_SCALAR);
        // Needs at least one scalar, since it divides by the count. It is a lambda so that nothing
        // is drawn or divided until a case has checked that count is above 0.
        const auto pick = [&] { return static_cast<std::int32_t>(random() % static_cast<unsigned>(count)); };
        switch (random() % 6) {
        case 0:
        case 1: {
            // Has to be worked out before the creation, because afterwards the new sensor itself
            // occupies the name.
            const std::wstring want = scan(name);
            SensorItemPtr sensor;
            step([&] { sensor = createSensorItem(setup(), name, TID_SCALAR); });
            ASSERT_TRUE(sensor);
            ASSERT_EQ(sensor->getString(VID_NAME).ToStdWstring(), want) << round;
            break;
        }
        case 2:
            // Renaming sets the name as given, so two siblings can end up with the same one. If
            // one of two sensors named "Fuel" is later removed, "Fuel" must still count as taken,
            // which a plain set of names in the index would lose.
            if (count > 0)
                step([&] { setup().childAt(TID_SCALAR, pick())->setString(VID_NAME, name); });
            break;
        case 3:
            if (count > 0)
                step([&] { setup().removeChild(TID_SCALAR, pick()); });
            break;
        case 4:
            if (m_history.canUndo())
                m_history.undo();
            break;
        default:
            if (m_history.canRedo())
                m_history.redo();
            break;
        }
        // Compared after each round, whatever the round did, so a look-up that has gone stale is
        // caught at the edit that caused it.
        for (const std::wstring base : {L"Oil", L"Oil1", L"Fuel", L"\u00d6l"})
            ASSERT_EQ(uniqueSensorName(setup(), base, TID_SCALAR).ToStdWstring(), scan(base)) << round;
    }
}

TEST_F(SensorItemsTest, NewSensorsGetNameAutomaticFlagAndTheirKindsContent)
{
    struct Case
    {
        // The type to create, whether VID_AUTO is expected on the new sensor, and a check of the
        // content particular to that type.
        std::uint16_t typeId;
        bool automatic;
        std::function<void(SetupItem&)> check;
    };
    const Case cases[] = {
        {TID_SCALAR, true,
         [](SetupItem& s) {
             EXPECT_EQ(s.getValueOr<double>(VID_MULTIPLIER, -1), 1.0);
             EXPECT_TRUE(s.hasValue(VID_OFFSET));
             EXPECT_EQ(s.getValueOr<double>(VID_OFFSET, -1), 0.0);
         }},
        {TID_MATHS, false, [](SetupItem& s) { EXPECT_TRUE(s.childTypeIds().empty()); }},
        {TID_FUNCTION, true,
         [](SetupItem& s) { EXPECT_EQ(pointsOf(s), (std::vector<Point>{{0, 0}, {100, 100}})); }},
        {TID_BITMAP_SEL, true,
         [](SetupItem& s) {
             ASSERT_EQ(s.childCount(TID_GROUP), 2);
             for (std::int32_t i = 0; i < 2; ++i) {
                 const kelm::RCPtr<SetupItem> row = s.childAt(TID_GROUP, i);
                 // The two rows are numbered by position, so row 0 holds 0 and row 1 holds 1. The
                 // fallback -1 matches neither, which means that the value must really be stored.
                 EXPECT_EQ(row->getValueOr<double>(VID_DOUBLE, -1), i);
                 for (const std::uint16_t vid : {VID_DURATION, VID_ON_TIME, VID_OFF_TIME})
                     EXPECT_EQ(row->getValueOr<double>(vid, -1), 0.0) << vid;
             }
         }},
        {TID_INDEXED_COLOUR_LUT, true,
         [](SetupItem& s) {
             EXPECT_TRUE(s.hasValue(VID_INTERPOLATE));
             // The fallback 9 tells a stored 0 from a missing value.
             EXPECT_EQ(s.getValueOr<std::uint8_t>(VID_INTERPOLATE, 9), 0);
             EXPECT_EQ(pointsOf(s), (std::vector<Point>{{0, 0}, {1, 1}}));
         }},
        {TID_ALARM, true,
         [](SetupItem& s) {
             std::vector<std::uint16_t> values;
             s.valueIds(values);
             // The exact list shows that a new TID_ALARM carries its name and the automatic flag
             // and no further value.
             EXPECT_EQ(values, (std::vector<std::uint16_t>{VID_NAME, VID_AUTO}));
             EXPECT_TRUE(s.childTypeIds().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        // A sibling of the same type takes the name first, so the created sensor has to come out
        // as "Öl0".
        named(c.typeId, L"\u00d6l");
        SensorItemPtr sensor;
        EXPECT_TRUE(step([&] { sensor = createSensorItem(setup(), L"\u00d6l", c.typeId); }));
        ASSERT_TRUE(sensor);
        EXPECT_EQ(sensor->typeId(), c.typeId);
        // The new sensor is the last of its type group, behind the sibling added just before.
        EXPECT_EQ(sensor->indexInGroup(), setup().childCount(c.typeId) - 1);
        EXPECT_EQ(sensor->getString(VID_NAME), L"\u00d6l0");
        EXPECT_EQ(sensor->hasValue(VID_AUTO), c.automatic);
        if (c.automatic) {
            EXPECT_EQ(sensor->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
        }
        c.check(*sensor);
    }

    // A new sensor with its content is one step.
    m_history.undo();
    // TID_ALARM was the last case, so its group held the named sibling and the created sensor. One
    // undo takes the count from 2 to 1, and the redo brings the sensor back with its name.
    EXPECT_EQ(setup().childCount(TID_ALARM), 1);
    m_history.redo();
    ASSERT_EQ(setup().childCount(TID_ALARM), 2);
    EXPECT_EQ(setup().childAt(TID_ALARM, 1)->getString(VID_NAME), L"\u00d6l0");
}

TEST_F(SensorItemsTest, UnitySensorIsSharedAndMadeOnce)
{
    // Two near misses: the right name on the wrong type, and the right type with a capital S.
    // Neither may be taken for the unity sensor, so a new scalar is made and the scalars number 2.
    named(TID_FUNCTION, L"x1 scalar");
    named(TID_SCALAR, L"x1 Scalar");
    SensorItemPtr unity;
    EXPECT_TRUE(step([&] { unity = unitySensor(*m_model); }));
    ASSERT_TRUE(unity);
    EXPECT_EQ(unity->typeId(), TID_SCALAR);
    EXPECT_EQ(unity->getString(VID_NAME), L"x1 scalar");
    EXPECT_EQ(unity->getValueOr<double>(VID_MULTIPLIER, -1), 1.0);
    EXPECT_EQ(setup().childCount(TID_SCALAR), 2);

    // The second call finds the sensor by now present, answers the same object and records no
    // step.
    EXPECT_FALSE(step([&] { EXPECT_EQ(unitySensor(*m_model).get(), unity.get()); }));
    EXPECT_EQ(setup().childCount(TID_SCALAR), 2);

    // A default-constructed model yields a null pointer, so callers have to check the result.
    SetupModel empty;
    EXPECT_FALSE(unitySensor(empty));
}

TEST_F(SensorItemsTest, LogicConditionsChainToTheNextRow)
{
    const SensorItemPtr logic = add(TID_ALARM);
    using Row = ConditionRow;
    // Snapshots the rows in order. The fallbacks -1 and 9 differ from the expected values, so a
    // value that was not written cannot pass as one that was.
    const auto rows = [&logic] {
        std::vector<Row> out;
        for (std::int32_t i = 0; i < logic->childCount(TID_GROUP); ++i) {
            const kelm::RCPtr<SetupItem> row = logic->childAt(TID_GROUP, i);
            out.push_back({row->getValueOr<double>(VID_DOUBLE, -1), row->getValueOr<std::uint8_t>(VID_COMPARATOR, 9),
                           row->getValueOr<std::uint8_t>(VID_LOGIC, 9)});
        }
        return out;
    };
    // A new row starts with value 0, comparator 1 and logic 0. Appending also changes the row
    // before it from logic 0 to 1, so the last row is the one that stays at 0: the logic column
    // goes 0, then 1 0, then 1 1 0.
    appendLogicCondition(*logic);
    EXPECT_EQ(rows(), (std::vector<Row>{{0.0, 1, 0}}));
    appendLogicCondition(*logic);
    EXPECT_EQ(rows(), (std::vector<Row>{{0.0, 1, 1}, {0.0, 1, 0}}));
    appendLogicCondition(*logic);
    EXPECT_EQ(rows(), (std::vector<Row>{{0.0, 1, 1}, {0.0, 1, 1}, {0.0, 1, 0}}));
}

TEST_F(SensorItemsTest, ScalingWritesOnlyWhatChanges)
{
    SensorItemPtr sensor;
    step([&] { sensor = createSensorItem(setup(), L"s", TID_SCALAR); });
    struct Step
    {
        std::function<bool()> write;
        bool written;
    };
    // The steps run on one sensor and depend on their order, starting from the multiplier 1 and
    // offset 0 of a new scalar. The comparison is exact: -0.0 equals the stored 0.0 and is not
    // written, while 1e-300 differs and is. NaN differs from 2.5 and is written. A null sensor is
    // refused with false.
    const Step steps[] = {
        {[&] { return setMultiplier(sensor, 1.0); }, false},
        {[&] { return setOffset(sensor, 0.0); }, false},
        {[&] { return setMultiplier(sensor, 2.5); }, true},
        {[&] { return setMultiplier(sensor, 2.5); }, false},
        {[&] { return setOffset(sensor, -0.0); }, false},
        {[&] { return setOffset(sensor, 1e-300); }, true},
        {[&] { return setMultiplier(sensor, std::nan("")); }, true},
        {[&] { return setMultiplier(nullptr, 3.0); }, false},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Three signs of a write must agree: the recorded step, the returned flag and the model
        // revision.
        const std::int64_t revision = m_model->revision();
        bool written = false;
        EXPECT_EQ(step([&] { written = steps[i].write(); }), steps[i].written) << i;
        EXPECT_EQ(written, steps[i].written) << i;
        EXPECT_EQ(m_model->revision() != revision, steps[i].written) << i;
    }
    EXPECT_EQ(channelOffset(sensor), 1e-300);

    // Each write is a step of its own that undo takes back.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(channelMultiplier(sensor), 2.5);
    EXPECT_EQ(channelOffset(sensor), 0.0);

    // An absent value is written even when it equals the default.
    SensorItemPtr bare = add(TID_SCALAR);
    EXPECT_TRUE(step([&] { EXPECT_TRUE(setMultiplier(bare, 1.0)); }));
    EXPECT_TRUE(bare->hasValue(VID_MULTIPLIER));
}

TEST_F(SensorItemsTest, ValueQueriesAndTheirDefaults)
{
    const SensorItemPtr bare = add(TID_SCALAR);
    EXPECT_EQ(channelMultiplier(bare), 1.0);
    EXPECT_EQ(channelOffset(bare), 0.0);
    EXPECT_FALSE(isReciprocal(bare));
    EXPECT_FALSE(isSigned(bare));
    // A missing gain reads as 10, whereas a stored 0 further down is returned as 0 and not
    // replaced by the default.
    EXPECT_EQ(gain(bare), 10);
    EXPECT_EQ(bitmaskValue(bare), 0u);
    // A null sensor answers with the same defaults as a sensor that has no values.
    for (const SensorItemPtr& none : {SensorItemPtr(), bare}) {
        EXPECT_EQ(channelMultiplier(none), 1.0);
        EXPECT_EQ(gain(none), 10);
    }
    EXPECT_FALSE(isReciprocal(nullptr));
    EXPECT_EQ(bitmaskValue(nullptr), 0u);

    const SensorItemPtr set = add(TID_SCALAR);
    set->insertValueT(VID_MULTIPLIER, -4.0);
    set->insertValueT(VID_OFFSET, 0.25);
    // The flag is stored as 2 to show that a number other than 1 also counts as reciprocal.
    set->insertValueT(VID_RECIPROCAL, std::uint8_t{2});
    set->insertValueT(VID_SIGNED, std::uint8_t{1});
    set->insertValueT(VID_GAIN, std::uint8_t{0});
    EXPECT_EQ(channelMultiplier(set), -4.0);
    EXPECT_EQ(channelOffset(set), 0.25);
    EXPECT_TRUE(isReciprocal(set));
    EXPECT_TRUE(isSigned(set));
    EXPECT_EQ(gain(set), 0);

    struct Masks
    {
        std::uint64_t wide;
        std::uint32_t word;
        std::uint16_t narrow;
        std::uint64_t expected;
    };
    // The widest mask that is not zero wins. With 0 in the 64-bit value, 0xF0 in the 32-bit one
    // and 0xF in the 16-bit one the answer is 0xF0, so a stored zero is passed over just like an
    // absent mask.
    for (const Masks& m : {Masks{0xF00000000ull, 0xF0, 0xF, 0xF00000000ull}, Masks{0, 0xF0, 0xF, 0xF0},
                           Masks{0, 0, 0xF, 0xF}, Masks{0, 0, 0, 0}}) {
        const SensorItemPtr sensor = add(TID_BITMASK);
        sensor->insertValueT(VID_BITMASK_64, m.wide);
        sensor->insertValueT(VID_LONG_BITMASK, m.word);
        sensor->insertValueT(VID_BITMASK, m.narrow);
        EXPECT_EQ(bitmaskValue(sensor), m.expected);
    }
    const SensorItemPtr narrowOnly = add(TID_BITMASK);
    // The top bit of the 16-bit mask must widen to 0x8000 without spreading into the upper bits.
    narrowOnly->insertValueT(VID_BITMASK, std::uint16_t{0x8000});
    EXPECT_EQ(bitmaskValue(narrowOnly), 0x8000u);
}

TEST_F(SensorItemsTest, UnityScalars)
{
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        std::function<void(SetupItem&)> set;
        bool unity;
    };
    // A unity scalar has a multiplier of exactly 1, an offset of 0, no reciprocal flag, and a gain
    // that is absent, 0 or 10. There is no tolerance, so 1.0000001 fails. TID_USER_SCALAR fails on
    // its type alone, even with no values set.
    const Case cases[] = {
        {"absent values", TID_SCALAR, [](SetupItem&) {}, true},
        {"gain 10", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_GAIN, std::uint8_t{10}); }, true},
        {"gain 0", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_GAIN, std::uint8_t{0}); }, true},
        {"gain 5", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_GAIN, std::uint8_t{5}); }, false},
        {"reciprocal", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_RECIPROCAL, std::uint8_t{1}); }, false},
        {"not reciprocal", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_RECIPROCAL, std::uint8_t{0}); }, true},
        {"multiplier 1 and offset 0", TID_SCALAR,
         [](SetupItem& s) {
             s.insertValueT(VID_MULTIPLIER, 1.0);
             s.insertValueT(VID_OFFSET, -0.0);
         },
         true},
        {"multiplier near 1", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_MULTIPLIER, 1.0000001); }, false},
        {"offset", TID_SCALAR, [](SetupItem& s) { s.insertValueT(VID_OFFSET, 0.5); }, false},
        {"user scalar", TID_USER_SCALAR, [](SetupItem&) {}, false},
    };
    for (const Case& c : cases) {
        const SensorItemPtr sensor = add(c.typeId);
        c.set(*sensor);
        EXPECT_EQ(isUnityScalar(sensor), c.unity) << c.what;
        EXPECT_EQ(isUnitsPreservingSensor(sensor), c.unity) << c.what;
    }
    EXPECT_FALSE(isUnityScalar(nullptr));
    EXPECT_FALSE(isUnitsPreservingSensor(nullptr));
}

TEST_F(SensorItemsTest, IdentityFunctionTables)
{
    // Appends a pair with both values present. The "output missing" case builds its pair by hand
    // because it needs one without an output.
    const auto point = [](SetupItem& s, double in, double out) {
        const kelm::RCPtr<SetupItem> p = s.insertChild(TID_FT_IOPAIR, -1);
        p->insertValueT(VID_FTI_DOUBLE, in);
        p->insertValueT(VID_FTO_DOUBLE, out);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        std::function<void(SetupItem&)> set;
        bool identity;
    };
    // A table is an identity if it interpolates and each output equals its input exactly. An
    // absent VID_INTERPOLATE counts as interpolating, and a stored 0 rules the table out even
    // though its only point is (3, 3). NaN fails because it does not equal itself.
    const Case cases[] = {
        {"no points", TID_FUNCTION, [](SetupItem&) {}, true},
        {"equal points", TID_FUNCTION,
         [&](SetupItem& s) {
             point(s, -5, -5);
             point(s, 100, 100);
         },
         true},
        {"interpolated", TID_FUNCTION,
         [&](SetupItem& s) {
             s.insertValueT(VID_INTERPOLATE, std::uint8_t{1});
             point(s, 3, 3);
         },
         true},
        {"stepped", TID_FUNCTION,
         [&](SetupItem& s) {
             s.insertValueT(VID_INTERPOLATE, std::uint8_t{0});
             point(s, 3, 3);
         },
         false},
        {"one point off", TID_FUNCTION,
         [&](SetupItem& s) {
             point(s, 0, 0);
             point(s, 100, 99.999);
         },
         false},
        {"NaN", TID_FUNCTION, [&](SetupItem& s) { point(s, nan, nan); }, false},
        {"output missing", TID_FUNCTION,
         [](SetupItem& s) { s.insertChild(TID_FT_IOPAIR, -1)->insertValueT(VID_FTI_DOUBLE, 1.0); }, false},
        {"a scalar", TID_SCALAR, [&](SetupItem& s) { s.insertValueT(VID_MULTIPLIER, 2.0); }, false},
    };
    for (const Case& c : cases) {
        const SensorItemPtr sensor = add(c.typeId);
        c.set(*sensor);
        EXPECT_EQ(isIdentityFunction(sensor), c.identity) << c.what;
        // Both answers can be held to one expectation because the scalar case has a multiplier of
        // 2. With a multiplier of 1 it would preserve units without being an identity function.
        EXPECT_EQ(isUnitsPreservingSensor(sensor), c.identity) << c.what;
    }
    // A new function table maps its two points onto themselves.
    EXPECT_TRUE(isIdentityFunction(createSensorItem(setup(), L"f", TID_FUNCTION)));
}

TEST_F(SensorItemsTest, KindsOfSensors)
{
    std::vector<std::uint16_t> filters;
    std::vector<std::uint16_t> setupWide;
    std::vector<std::uint16_t> flagged;
    std::vector<std::uint16_t> preserving;
    std::vector<std::uint16_t> text;
    // The counter is wider than the type id, because a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (std::uint32_t typeId = 0; typeId <= 0xFFFF; ++typeId) {
        const auto tid = static_cast<std::uint16_t>(typeId);
        if (isFilterKind(tid))
            filters.push_back(tid);
        if (isSetupWideSensorKind(tid))
            setupWide.push_back(tid);
        if (isFlag100000Kind(tid))
            flagged.push_back(tid);
    }
    // These two queries need an actual item, so one of each type id from 100 to 303 is added to
    // the setup.
    for (std::uint16_t tid = 100; tid <= 303; ++tid) {
        const SensorItemPtr sensor = add(tid);
        // Scalars and function tables are left out because their answer depends on their values.
        // Without values, both would be listed here.
        if (tid != TID_SCALAR && tid != TID_FUNCTION && isUnitsPreservingSensor(sensor))
            preserving.push_back(tid);
        if (isTextSensor(sensor))
            text.push_back(tid);
    }
    // The ids are collected in ascending order, so the expected lists have to be sorted as well.
    // They are written as numbers, which means that a changed constant shows up here too.
    EXPECT_EQ(filters, (std::vector<std::uint16_t>{114, 115, 116, 117, 118, 197, 227, 292}));
    EXPECT_EQ(setupWide, (std::vector<std::uint16_t>{153, 154, 155, 156, 157, 158, 160, 166, 180, 182, 186, 192, 195,
                                                     207, 212, 217, 227, 242, 262, 268, 292}));
    EXPECT_EQ(flagged, (std::vector<std::uint16_t>{153, 154, 155, 156, 157, 158, 160, 182, 204, 212, 217, 218}));
    // Preserving units is not the same as being a filter: 117 and 118 are filters but do not
    // preserve units, and 158 preserves them without being a filter.
    EXPECT_EQ(preserving, (std::vector<std::uint16_t>{114, 115, 116, 158, 197, 227, 292}));
    EXPECT_EQ(text, (std::vector<std::uint16_t>{120, 121, 125, 132, 182, 185}));
    EXPECT_FALSE(isTextSensor(nullptr));
}
