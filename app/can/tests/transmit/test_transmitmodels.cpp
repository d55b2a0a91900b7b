// The transmit page's two list models over a new CAN FD setup: the message column sets of the
// port kinds, the identifier texts, the rate names, the BRS and FD rules with the editors'
// limits, the red and grey cells of the signals, the Type choice, the read-only predefined
// messages, and items written by hand with values no editor would write.
#include "transmit/can_transmitmodels.h"

#include "transmit/test_transmitfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "text/kelm_texthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using kelm::ModelIndex;
using kelm::String;
using kelm::ValueRole::BackgroundColour;
using kelm::ValueRole::CheckState;
using kelm::ValueRole::TextColour;

namespace {

class CanTransmitModelsTest : public CanTransmitFixture
{
protected:
    template <class Model>
    wxWindow* editorOf(Model& grid, int row, const char* title)
    {
        return grid.createEditor(&frame(), grid, cell(grid, row, title), kelm::gui::wx::ModelEditorStyle(), nullptr);
    }

    template <class Model>
    static bool checked(const Model& grid, int row, const char* title)
    {
        return grid.data(cell(grid, row, title), CheckState).toInt64() != 0;
    }

    static kelm::ModelColour grey()
    {
        const wxColour colour = kelm::gui::wx::systemColour(17);
        return {colour.Red(), colour.Green(), colour.Blue(), 255};
    }

    // The signal model over a message's group.
    void show(CanTransmitSignalsModel& grid, const CanTransmitMsg& owner)
    {
        grid.setGroup(owner.item()->childGroup(TID_GROUP, true));
        grid.emitReset();
    }
};

const std::vector<std::string> ClassicTitles = {"Tx", "Message", "Rate", "ID", "Length", "Wait For All"};
const std::vector<std::string> FdTitles = {"Tx", "Message", "Rate", "ID", "FD", "BRS", "Length", "Wait For All"};

} // namespace

TEST_F(CanTransmitModelsTest, ThePortKindChoosesTheMessageColumnsAndTheSameKindDoesNothing)
{
    CanTransmitModel grid;
    EXPECT_EQ(grid.portKind(), 0);
    EXPECT_EQ(grid.columnCount(ModelIndex::invalid()), 0);
    int removed = 0, inserted = 0, resets = 0;
    grid.columnsRemoved.connect([&](const ModelIndex&, int first, int last) { removed += last - first + 1; });
    grid.columnsInserted.connect([&](const ModelIndex&, int first, int last) { inserted += last - first + 1; });
    grid.structureChanged.connect([&] { ++resets; });

    EXPECT_TRUE(grid.setPortKind(CanTransmitModel::ClassicPort));
    EXPECT_EQ(titles(grid), ClassicTitles);
    EXPECT_TRUE(grid.setPortKind(CanTransmitModel::CanFdPort));
    EXPECT_EQ(titles(grid), FdTitles);
    EXPECT_EQ(removed, 6);
    EXPECT_EQ(inserted, 14);
    const int resetsBefore = resets;
    EXPECT_FALSE(grid.setPortKind(CanTransmitModel::CanFdPort));
    EXPECT_EQ(inserted, 14);
    EXPECT_EQ(resets, resetsBefore) << "the built kind emits nothing";

    // Column ids, under which the grids keep their widths.
    const int ids[] = {0, 1, 2, 3, 6, 7, 4, 5};
    for (int column = 0; column < 8; ++column) {
        const ModelIndex header = grid.index(0, column, ModelIndex::invalid());
        EXPECT_EQ(grid.headerData(header, kelm::ValueRole::Attribute).toInt64(), ids[column]) << FdTitles[column];
    }
    const std::vector<int> widths = grid.traits().widths().widths([](const String& s) { return int(s.length()); });
    EXPECT_EQ(widths, (std::vector<int>{6, 34, 11, 17, 5, 5, 10, 16})) << "each sample with four spaces";

    CanColumnWidths none;
    none.add(String());
    EXPECT_THROW(none.widths([](const String&) { return 1; }), kelm::InternalException);
    none.clear();
    none.add(String(), 30);
    EXPECT_EQ(none.widths([](const String&) { return 1; }), std::vector<int>{30}) << "a fixed width";
}

TEST_F(CanTransmitModelsTest, IdentifiersRatesAndLengthsShowAsTheTraitsSay)
{
    const CanTransmitMsg extended = message(0, "Extended");
    const CanTransmitMsg standard = message(0, "Standard", 3);
    ASSERT_TRUE(setCanTransmitMessageId(extended, 0x200A0000));
    setCanTransmitMessageRate(standard, 0);
    setCanTransmitMessageRate(extended, 200);
    CanTransmitModel grid;
    grid.setPortKind(CanTransmitModel::ClassicPort);
    grid.rows() = {extended, standard};
    grid.emitReset();

    const struct
    {
        unsigned flags;
        const char* extended;
        const char* standard;
    } cases[] = {{0, "0x000A0000", "0x100"}, {kelm::CanIdDecimal, "655360", "256"}};
    for (const auto& c : cases) {
        grid.traits().canIdFlags = c.flags;
        EXPECT_EQ(text(grid, 0, "ID"), c.extended);
        EXPECT_EQ(text(grid, 1, "ID"), c.standard);
    }
    EXPECT_EQ(text(grid, 0, "Message"), "Extended");
    EXPECT_EQ(text(grid, 0, "Rate"), "-") << "a code without a name";
    EXPECT_EQ(text(grid, 1, "Rate"), "1kHz") << "outside the choice, still named";
    EXPECT_EQ(text(grid, 1, "Length"), "3");

    auto* rates = dynamic_cast<kelm::gui::wx::DataBoundComboBox<std::uint8_t>*>(editorOf(grid, 1, "Rate"));
    ASSERT_NE(rates, nullptr);
    ASSERT_EQ(rates->count(), 7);
    EXPECT_EQ(rates->itemText(0).toUtf8(), "100Hz");
    EXPECT_EQ(rates->itemText(6).toUtf8(), "1Hz");
    EXPECT_EQ(rates->currentRow(), -1) << "1kHz is not offered";
    rates->selectRow(5);
    rates->valueChanged.emit(rates->currentValue());
    EXPECT_EQ(standard.rateCode(), 8);
    rates->Destroy();
}

TEST_F(CanTransmitModelsTest, BrsFollowsFdAndFdWidensLengthAndPosition)
{
    const CanTransmitMsg owner = message(1, "Frame");
    const CanTransmitSignal first = signal(owner, 11, 0);
    CanTransmitModel grid;
    grid.setPortKind(CanTransmitModel::CanFdPort);
    grid.rows() = {owner};
    grid.emitReset();
    CanTransmitSignalsModel signals;
    show(signals, owner);

    EXPECT_EQ(canTransmitBrsFlags(false), 0xE1);
    EXPECT_EQ(canTransmitBrsFlags(true), 0x27);
    EXPECT_EQ(grid.flags(cell(grid, 0, "BRS")), 0xE1);
    const bool brs = owner.isBaudRateSwitch();
    EXPECT_FALSE(grid.setData(cell(grid, 0, "BRS"), CheckState, kelm::Variant(std::int32_t{brs ? 0 : 1})));
    EXPECT_EQ(owner.isBaudRateSwitch(), brs) << "no BRS toggle on a classic frame";
    auto lengthMax = [&] {
        auto* box = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(grid, 0, "Length"));
        const int maximum = box != nullptr ? box->maximum() : -1;
        if (box != nullptr)
            box->Destroy();
        return maximum;
    };
    auto positionMax = [&] {
        auto* box = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(signals, 0, "Position"));
        const int maximum = box != nullptr ? box->maximum() : -1;
        if (box != nullptr)
            box->Destroy();
        return maximum;
    };
    EXPECT_EQ(lengthMax(), 8);
    EXPECT_EQ(positionMax(), 7);

    EXPECT_TRUE(grid.setData(cell(grid, 0, "FD"), CheckState, kelm::Variant(std::int32_t{1})));
    ASSERT_TRUE(owner.isCanFd());
    EXPECT_EQ(grid.flags(cell(grid, 0, "BRS")), 0x27);
    EXPECT_TRUE(grid.setData(cell(grid, 0, "BRS"), CheckState, kelm::Variant(std::int32_t{brs ? 0 : 1})));
    EXPECT_NE(owner.isBaudRateSwitch(), brs);
    EXPECT_EQ(checked(grid, 0, "BRS"), !brs);
    EXPECT_EQ(lengthMax(), 64);
    EXPECT_EQ(positionMax(), 63);
    (void)first;
}

TEST_F(CanTransmitModelsTest, SignalsOutsideTheirMessageAreRedAndSpecialTypesGreyTheirChannel)
{
    const CanTransmitMsg owner = message(0, "Frame", 8);
    const struct
    {
        std::uint16_t type;
        std::uint16_t position;
        bool red;
        bool greyChannel;
    } cases[] = {
        {6, 7, true, false},    // "Unsigned Int16 BE" ends in byte 8
        {6, 6, false, false},   // ... ends in byte 7
        {11, 7, false, false},  // "Unsigned Int8"
        {46, 0, false, true},   // "Setup Name"
        {12, 0, false, true},   // "Hour"
        {35, 7, false, false},  // "Boolean (8 bit)" reads a channel
        {19, 1, true, false},   // a 64-bit number from byte 1
    };
    for (const auto& c : cases)
        signal(owner, c.type, c.position);
    CanTransmitSignalsModel grid;
    show(grid, owner);
    ASSERT_EQ(grid.rowCount(ModelIndex::invalid()), int(std::size(cases)));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        const auto& c = cases[row];
        for (const char* title : {"Type", "Position"}) {
            const std::optional<kelm::ModelColour> background = grid.attribute(cell(grid, row, title), BackgroundColour);
            EXPECT_EQ(background.has_value(), c.red) << title;
            if (background)
                EXPECT_EQ(*background, (kelm::ModelColour{255, 0, 0, 255}));
        }
        EXPECT_FALSE(grid.attribute(cell(grid, row, "Scalar"), BackgroundColour).has_value());
        const std::optional<kelm::ModelColour> channel = grid.attribute(cell(grid, row, "Channel"), TextColour);
        EXPECT_EQ(channel.has_value(), c.greyChannel);
        EXPECT_FALSE(grid.attribute(cell(grid, row, "Type"), TextColour).has_value());
    }
    EXPECT_EQ(text(grid, 0, "Type"), "Unsigned Int16 BE");
    EXPECT_EQ(text(grid, 0, "Position"), "7");
    EXPECT_EQ(text(grid, 0, "Scalar"), "1");
}

TEST_F(CanTransmitModelsTest, TheTypeChoiceListsTheNumbersThenTheSpecialTypes)
{
    EXPECT_EQ(canTransmitNumericTypes().size(), 19u);
    EXPECT_EQ(canTransmitSpecialTypes().size(), 18u);
    for (const std::uint16_t code : canTransmitNumericTypes())
        EXPECT_TRUE(canTransmitTypeReadsChannel(code)) << code;
    for (const std::uint16_t code : canTransmitSpecialTypes())
        EXPECT_FALSE(canTransmitTypeReadsChannel(code)) << code;

    const CanTransmitMsg owner = message(0, "Frame");
    const CanTransmitSignal made = signal(owner, 200, 0);
    CanTransmitSignalsModel grid;
    show(grid, owner);
    EXPECT_EQ(text(grid, 0, "Type"), "Undefined");
    auto* types = dynamic_cast<kelm::gui::wx::DataBoundComboBox<std::uint16_t>*>(editorOf(grid, 0, "Type"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 37);
    EXPECT_EQ(types->itemText(0).toUtf8(), "Boolean (8 bit)");
    EXPECT_EQ(types->itemText(36).toUtf8(), "Setup Name");
    EXPECT_EQ(types->currentValue(), 11) << "an unknown code starts on the default";
    types->selectRow(3);
    types->valueChanged.emit(types->currentValue());
    EXPECT_EQ(canTransmitSignalType(made), 6);
    types->Destroy();
}

TEST_F(CanTransmitModelsTest, PredefinedMessagesAndTheirSignalsAreGreyAndReadOnly)
{
    const CanTransmitMsg owner = message(1, "Generated");
    signal(owner, 11, 0);
    edit([&] {
        setCanTransmitMessagePredefined(owner);
        return 0;
    });
    ASSERT_TRUE(isCanTransmitMessagePredefined(owner));
    CanTransmitModel grid;
    grid.setPortKind(CanTransmitModel::CanFdPort);
    grid.rows() = {owner};
    grid.emitReset();
    for (const std::string& title : FdTitles) {
        SCOPED_TRACE(title);
        EXPECT_EQ(grid.attribute(cell(grid, 0, title.c_str()), TextColour), grey());
        EXPECT_EQ(editorOf(grid, 0, title.c_str()), nullptr);
    }
    for (const char* title : {"Tx", "FD", "Wait For All"}) {
        const bool before = checked(grid, 0, title);
        EXPECT_FALSE(grid.setData(cell(grid, 0, title), CheckState, kelm::Variant(std::int32_t{before ? 0 : 1})));
        EXPECT_EQ(checked(grid, 0, title), before) << title;
    }

    CanTransmitSignalsModel signals;
    show(signals, owner);
    ASSERT_TRUE(isCanTransmitSignalPredefined(owner.signalAt(0)));
    for (const char* title : {"Channel", "Type", "Position", "Scalar", "Offset", "Units"}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(signals.attribute(cell(signals, 0, title), TextColour), grey());
        EXPECT_EQ(editorOf(signals, 0, title), nullptr);
    }
}

TEST_F(CanTransmitModelsTest, CheckBoxesRefuseValuesThatAreNoBoolean)
{
    const CanTransmitMsg owner = message(0, "Frame");
    CanTransmitModel grid;
    grid.setPortKind(CanTransmitModel::ClassicPort);
    grid.rows() = {owner};
    grid.emitReset();
    const bool waits = owner.isWaitForAll();
    for (const kelm::Variant& refused : {kelm::Variant(String(L"perhaps")), kelm::Variant()}) {
        EXPECT_FALSE(grid.setData(cell(grid, 0, "Wait For All"), CheckState, refused));
        EXPECT_EQ(owner.isWaitForAll(), waits);
    }
    EXPECT_TRUE(grid.setData(cell(grid, 0, "Wait For All"), CheckState, kelm::Variant(String(waits ? L"no" : L"yes"))));
    EXPECT_NE(owner.isWaitForAll(), waits);
    const bool enabled = owner.isEnabled();
    EXPECT_TRUE(grid.setData(cell(grid, 0, "Tx"), CheckState, kelm::Variant(std::int32_t{enabled ? 0 : 1})));
    EXPECT_NE(owner.isEnabled(), enabled);
}

TEST_F(CanTransmitModelsTest, ValuesNoEditorWritesStillShowAndLimitTheEditors)
{
    const CanTransmitMsg owner = message(0, "Frame");
    const CanTransmitSignal odd = signal(owner, 11, 0);
    edit([&] {
        owner.item()->setString(VID_NAME, String(std::wstring(10000, L'x')));
        owner.item()->insertValueT(VID_CAN_DLC, std::uint8_t{255});
        odd.item()->insertValueT(VID_DATA_SPEC, std::uint16_t{999});
        odd.item()->insertValueT(VID_POS, std::uint16_t{65535});
        return 0;
    });
    model().flushNodeEvents();
    CanTransmitModel grid;
    grid.setPortKind(CanTransmitModel::ClassicPort);
    grid.rows() = {owner};
    grid.emitReset();
    EXPECT_EQ(text(grid, 0, "Message").size(), 10000u);
    EXPECT_EQ(text(grid, 0, "Length"), "255");
    auto* length = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(grid, 0, "Length"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->value(), 8) << "the editor starts inside its range";
    length->Destroy();

    CanTransmitSignalsModel signals;
    show(signals, owner);
    EXPECT_EQ(text(signals, 0, "Type"), "Undefined");
    EXPECT_EQ(text(signals, 0, "Position"), "65535");
    EXPECT_TRUE(signals.attribute(cell(signals, 0, "Channel"), TextColour).has_value()) << "999 reads no channel";
    auto* position = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(signals, 0, "Position"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->value(), 7);
    position->Destroy();
}
