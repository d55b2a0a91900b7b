// Graphic-valued properties in a property form: a graphic source property gets a picker over
// the bitmaps and the selectors, a graphic property one over the bitmaps only; a choice is one
// undo step, objects whose graphics differ show "{Multiple}", a property without a setup gets
// a picker whose buttons are disabled. With the screenshots of the choice dialog.
#include "dialogs/images_pickerdialog.h"
#include "install/images_install.h"
#include "pickers/images_graphicpicker.h"
#include "pickers/images_propertyeditors.h"

#include "test_imagesfixture.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_undopropertypolicy.h"

#include <array>

using namespace images;
namespace gui = kelm::gui::wx;

namespace {

// A gauge's item keeping its graphic source as a gauge does, so that a set is an undoable edit.
class SourceHolder : public kelm::GuardedObject
{
public:
    explicit SourceHolder(kelm::RCPtr<SetupItem> record) : m_record(std::move(record)) {}

    // Read from the item on each call and not cached, so an undo that restores the item shows here
    // without the holder doing anything.
    kelm::GuardedPtr<GraphicSource> source() const { return GraphicSource::fromGaugeItem(m_record); }
    void setSource(const kelm::GuardedPtr<GraphicSource>& source)
    {
        // A null or expired pointer is written as the null source, so setting nothing replaces the
        // old reference instead of leaving it in place.
        if (GraphicSource* const live = source.get())
            live->writeTo(*m_record);
        else
            GraphicSource::nullSource()->writeTo(*m_record);
    }

private:
    kelm::RCPtr<SetupItem> m_record;
};

// A background image kept by its name.
class ImageHolder : public kelm::GuardedObject
{
public:
    // The setup is held by reference and has to outlive the holder.
    ImageHolder(Setup& setup, kelm::RCPtr<SetupItem> record) : m_setup(setup), m_record(std::move(record)) {}

    kelm::GuardedPtr<Graphic> image() const
    {
        // The item holds a name only, so the graphic is looked up again on each call; a name the
        // setup does not know gives a null graphic.
        const kelm::GuardedPtr<GraphicSource> source = m_setup.findGraphic(m_record->getString(VID_NAME));
        return source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
    }
    void setImage(const kelm::GuardedPtr<Graphic>& image)
    {
        // Stores the path findGraphic later searches by. A null image stores an empty name, which
        // reads back as no image.
        m_record->setString(VID_NAME, image ? image->file().path : kelm::String());
    }

private:
    Setup& m_setup;
    kelm::RCPtr<SetupItem> m_record;
};

// Each test wraps a holder's getter and setter in a property, puts it into the form and works on
// the picker the form creates for it. A choice in that picker travels back through the property to
// the holder's item, and the undo policy around the property turns it into a history step.
class PropertyEditorsTest : public ImagesTest
{
protected:
    PropertyEditorsTest()
    {
        // Installed before a form row is built, so that the form can find the graphic pickers for
        // these property types.
        installImagesArea();
        form = inFrame(new gui::PropertyForm(frame.get()), wxSize(360, 200));
        first = addBitmap("first.png", 64, 32);
        second = addBitmap("second.png", 32, 32);
        // With two bitmaps and this selector, the input model has first.png in row 0, second.png
        // in row 1 and Gear in row 2, which the tests rely on.
        selector("Gear");
        m_history.clearUndo();
    }
    ~PropertyEditorsTest() override
    {
        // The form lives until the base destructor destroys the frame, but the property model is a
        // member of this class and goes earlier. The form therefore has to let go of it first.
        form->setModel(nullptr);
        properties.clear();
    }

    kelm::RCPtr<SetupItem> record()
    {
        // Adding the item is an edit of its own, so tests that count steps clear the history after
        // creating their records.
        return edit([&] { return kelm::RCPtr<SetupItem>(setupItem().appendChild(TID_REFERENCE).get()); });
    }

    kelm::RCPtr<kelm::Property> sourceProperty(SourceHolder& holder, const ::Setup* setup)
    {
        GraphicSourcePropertyPolicy policy;
        // The setup may be null, which produces a picker with disabled buttons, while the undo
        // target remains the test's model in either case.
        policy.setup = setup;
        kelm::UndoPropertyPolicy<GraphicSourcePropertyPolicy> undo(policy);
        undo.setUndoTarget(&model());
        // The property refers to the holder by address, so the holder has to outlive its use in
        // the form.
        return kelm::makePropertyMfn(&holder, &SourceHolder::source, &SourceHolder::setSource,
                                     kelm::makePropertyDescription(L"gauge/graphicInput", L"Graphic Input", L""), undo);
    }

    kelm::RCPtr<kelm::Property> imageProperty(ImageHolder& holder)
    {
        // This policy is for properties holding a Graphic, not a GraphicSource; its picker offers
        // bitmaps without selectors.
        GraphicPropertyPolicy policy;
        policy.setup = &model();
        kelm::UndoPropertyPolicy<GraphicPropertyPolicy> undo(policy);
        undo.setUndoTarget(&model());
        return kelm::makePropertyMfn(&holder, &ImageHolder::image, &ImageHolder::setImage,
                                     kelm::makePropertyDescription(L"gauge/backgroundImage", L"Background Image", L""),
                                     undo);
    }

    GraphicPicker* editorOf(const kelm::RCPtr<kelm::Property>& property)
    {
        // Properties accumulate in the one model, so a second call in the same test would give two
        // rows and fail the check below.
        properties.addProperty(property);
        form->setModel(&properties);
        const auto& rows = form->categories().at(0)->rows;
        EXPECT_EQ(rows.size(), 1u);
        // Null when the form made some other kind of editor, which is why callers assert on the
        // result first.
        return dynamic_cast<GraphicPicker*>(rows.at(0)->editor.get());
    }

    // The choice dialog answers with the source selected.
    void choose(const kelm::GuardedPtr<GraphicSource>& source)
    {
        // The source is captured by value because answer is called after choose has returned.
        answer = [source](wxDialog& dialog) {
            auto& picking = static_cast<GraphicPickerDialog&>(dialog);
            picking.selectSource(source.get());
            picking.accept();
            return static_cast<int>(wxID_OK);
        };
    }

    kelm::PropertyModel properties;
    // Owned by the frame, like any child window.
    gui::PropertyForm* form = nullptr;
    kelm::GuardedPtr<GraphicSource> first;
    kelm::GuardedPtr<GraphicSource> second;
};

} // namespace

TEST_F(PropertyEditorsTest, AGraphicSourceIsChosenInOneUndoStep)
{
    SourceHolder gauge(record());
    edit([&] { gauge.setSource(first); });
    m_history.clearUndo();
    const std::size_t steps = history().size();
    GraphicPicker* picker = editorOf(sourceProperty(gauge, &model()));
    ASSERT_NE(picker, nullptr) << "the property's editor is a graphic picker";
    EXPECT_EQ(picker->text(), L"first.png");
    // The input model holds bitmaps and selectors; a picker for a Graphic property gets graphics()
    // instead.
    EXPECT_EQ(picker->sourceModel(), &inputs()) << "selectors can be chosen";
    EXPECT_TRUE(picker->openButton()->IsEnabled());

    choose(second);
    // No edit surrounds this call, so the step counted below comes from the property's undo
    // policy.
    picker->chooseFromDialog();
    EXPECT_EQ(gauge.source().get(), second.get());
    EXPECT_EQ(history().size(), steps + 1) << "one undo step";
    EXPECT_EQ(picker->text(), L"second.png");
    m_history.undo();
    EXPECT_EQ(gauge.source().get(), first.get()) << "undo restores it";

    const kelm::GuardedPtr<GraphicSource> gear = inputs().sourceAt(2);
    choose(gear);
    picker->chooseFromDialog();
    EXPECT_EQ(gauge.source().get(), gear.get());
    EXPECT_EQ(picker->text(), L"Gear");

    testsupport::saveScreenshot(frame.get(), "graphic-property-form");
}

TEST_F(PropertyEditorsTest, ObjectsWithDifferentGraphicsShowMultiple)
{
    SourceHolder a(record());
    SourceHolder b(record());
    edit([&] {
        a.setSource(first);
        b.setSource(second);
    });
    const kelm::RCPtr<kelm::Property> pa = sourceProperty(a, &model());
    const kelm::RCPtr<kelm::Property> pb = sourceProperty(b, &model());
    // The array holds plain pointers; pa and pb keep the two properties alive for the whole test.
    const std::array<kelm::Property*, 2> both{pa.get(), pb.get()};
    // The form sees one combined property, so there is still a single row and a single picker for
    // both objects.
    GraphicPicker* picker = editorOf(pa->makeMultiProperty(both));
    ASSERT_NE(picker, nullptr);
    // The placeholder stands in because the two getters return different sources.
    EXPECT_EQ(picker->text(), L"{Multiple}");

    const kelm::GuardedPtr<GraphicSource> gear = inputs().sourceAt(2);
    choose(gear);
    picker->chooseFromDialog();
    EXPECT_EQ(a.source().get(), gear.get());
    EXPECT_EQ(b.source().get(), gear.get()) << "both objects take the choice";
    EXPECT_EQ(picker->text(), L"Gear");
}

TEST_F(PropertyEditorsTest, ABackgroundImageListsBitmapsOnly)
{
    ImageHolder gauge(model(), record());
    edit([&] { gauge.setImage(second->graphicAt(0)); });
    m_history.clearUndo();
    const std::size_t steps = history().size();
    GraphicPicker* picker = editorOf(imageProperty(gauge));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), L"second.png") << "shown through the graphic's name";
    EXPECT_EQ(picker->sourceModel(), &graphics());

    // Starts at -1, so a dialog that never opened cannot be mistaken for one with an empty list.
    int listed = -1;
    answer = [&](wxDialog& dialog) {
        auto& picking = static_cast<GraphicPickerDialog&>(dialog);
        listed = picking.shownModel()->rowCount();
        picking.selectSource(first.get());
        picking.accept();
        return static_cast<int>(wxID_OK);
    };
    picker->chooseFromDialog();
    // first.png and second.png; the input model would have listed three, with Gear.
    EXPECT_EQ(listed, 2) << "no selectors";
    EXPECT_EQ(gauge.image().get(), first->graphicAt(0).get());
    EXPECT_EQ(history().size(), steps + 1);

    picker->clearSource();
    // Clearing reaches the holder as a null image, and it is a further undo step after the choice.
    EXPECT_FALSE(gauge.image());
    EXPECT_EQ(history().size(), steps + 2);
}

TEST_F(PropertyEditorsTest, WithoutASetupTheButtonsAreDisabled)
{
    SourceHolder gauge(record());
    GraphicPicker* picker = editorOf(sourceProperty(gauge, nullptr));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->reloadButton()->IsEnabled());
    EXPECT_FALSE(picker->openButton()->IsEnabled());
    EXPECT_FALSE(picker->clearButton()->IsEnabled());
    // The call returns without presenting a dialog, since one would have left its title in titles.
    picker->chooseFromDialog();
    EXPECT_TRUE(titles.empty()) << "nothing to choose from";
}

TEST_F(PropertyEditorsTest, ChoiceDialogScreenshots)
{
    // Sizes and names are matched by index, so both tables need the same ten entries that the loop
    // runs over.
    const int sizes[][2] = {{64, 32}, {32, 32}, {120, 40}, {64, 32}, {48, 96}, {64, 32},
                            {100, 100}, {16, 16}, {200, 60}, {64, 32}};
    const char* names[] = {"gear-1.png", "shift-light.png", "team logo wide.png", "gear-2.png", "tall-bar.png",
                           "gear-3.png", "square.png", "tiny.png", "banner.png", "gear-4.png"};
    // The red value runs from 40 to 220 (40 + 20 * 9), so each thumbnail gets its own shade and
    // the cast to unsigned char loses nothing.
    for (int i = 0; i < 10; ++i)
        addBitmap(names[i], sizes[i][0], sizes[i][1], static_cast<unsigned char>(40 + 20 * i));
    selector("Mode");
    // Ten graphics from the table and two from the fixture, then Gear and Mode.
    ASSERT_EQ(inputs().rowCount(), 14) << "12 graphics and 2 selectors";
    {
        GraphicPickerDialog dialog(frame.get(), inputs(), L"Select Graphic", wxSize(0, 0));
        dialog.selectSource(inputs().sourceAt(3).get());
        // Shown without a modal loop, so the test handles the pending events itself before taking
        // the picture.
        dialog.Show();
        testsupport::runPendingEvents();
        testsupport::saveScreenshot(&dialog, "graphic-picker-dialog");
        dialog.Hide();
    }
    GraphicPickerDialog filtered(frame.get(), inputs(), L"Select Graphic", wxSize(64, 32));
    // Four entries of the table are 64 x 32, and the fixture's first.png makes five; neither
    // selector passes the size filter.
    EXPECT_EQ(filtered.shownModel()->rowCount(), 5);
    filtered.Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&filtered, "graphic-picker-dialog-filtered");
    filtered.Hide();
}
