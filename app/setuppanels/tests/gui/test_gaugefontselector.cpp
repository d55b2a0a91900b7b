// The gauge font selector alone and as the editor of font properties in a property form, the
// process's list of installed faces and the list of a setup's embedded faces.
#include "fonts/setuppanels_fonteditor.h"
#include "fonts/setuppanels_fontfacemodels.h"
#include "fonts/setuppanels_fontpropertyeditor.h"
#include "fonts/setuppanels_gaugefontselector.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"
#include "support/test_setupchannelfixture.h"

#include "fonts/setup_embeddedfontfaces.h"
#include "gauges/setup_gaugetext.h"
#include "fonts/setup_fontregistrar.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "model/setup_resourcepage.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_undopropertypolicy.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gui = kelm::gui::wx;
using kelm::GaugeFont;

namespace {

// Stands in for the machine's fonts, so that the results do not depend on what is installed. The
// names are deliberately not in alphabetical order: the completion list has to sort them itself.
const std::vector<kelm::String> FixedFaces{L"Courier New", L"Arial Black", L"Arial"};

// Lets a unique_ptr own a wxFrame. A frame is given up through Destroy(), which postpones the
// deletion until pending events are handled, where a plain delete would not wait for them.
struct FrameDeleter
{
    void operator()(wxFrame* window) const
    {
        if (window != nullptr)
            window->Destroy();
    }
};

// A gauge's font kept on a setup item as a text gauge keeps it: only a valid font that differs
// is written.
class FontHolder : public kelm::GuardedObject
{
public:
    explicit FontHolder(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)) {}

    // Reads the item on every call and keeps no copy, so a value restored by undo shows at once.
    GaugeFont font() const { return fromSetupItem(*m_item); }
    void setFont(const GaugeFont& font)
    {
        // The parameter hides the method of the same name, hence the explicit this. Skipping an
        // equal font means that setting the same font again writes nothing to the item.
        if (font.isValid() && !(font == this->font()))
            toItem(font, *m_item);
    }
    SetupItem& item() { return *m_item; }

private:
    // Keeps the item alive for as long as the holder exists.
    kelm::RCPtr<SetupItem> m_item;
};

// Offers one face name while any of its registrations lives.
class NamingRegistrar final : public FontRegistrar
{
public:
    explicit NamingRegistrar(kelm::String face) : m_face(std::move(face)) {}
    FontRegistration registerFont(std::span<const std::uint8_t> /*bytes*/) override
    {
        ++m_live;
        // The handle comes from a counter that only grows, so a handle is not given out again
        // after its font has been unregistered.
        return {1, static_cast<FontRegistrationHandle>(++m_last)};
    }
    // Only the number of live registrations matters here, so the handle is not looked at. The face
    // disappears when the count is back at zero.
    void unregisterFont(FontRegistrationHandle /*handle*/) override { --m_live; }
    std::vector<kelm::String> faceNames() const override
    {
        return m_live > 0 ? std::vector<kelm::String>{m_face} : std::vector<kelm::String>{};
    }

private:
    kelm::String m_face;
    int m_live = 0;
    int m_last = 0;
};

// Builds a font for the tests. The style is stored as given, unknown bits included, which the
// style test makes use of.
GaugeFont font(const wchar_t* face, std::uint16_t size, std::uint32_t style = 0)
{
    GaugeFont made(kelm::String(face), size);
    made.style = style;
    return made;
}

// Hosts a selector either alone in a frame or as the editor of a row in a property form. The
// constructor sets process-wide state (installed face source, editor factory) and tests may
// install a font editor as well, so the destructor clears the source and the editor again before
// the next test runs.
class FontSelectorTest : public SetupChannelTest
{
protected:
    FontSelectorTest() : frame(new wxFrame(nullptr, wxID_ANY, L"fonts"))
    {
        actions_test::loadShippedIcons();
        // The form's other rows with their labels and editors, as the program shows them.
        actions_test::loadShippedHelp();
        gui::installPropertyEditors();
        GaugeFontFacesModel::setInstalledFaceSource([] { return FixedFaces; });
        // The face list is shared by the process and does not follow its source by itself. Without
        // the refresh it would still hold the faces of an earlier source.
        GaugeFontFacesModel::instance().refresh();
        // Has to be in place before a form builds its rows, since this factory is what makes a
        // font row's editor a selector.
        setuppanels::GaugeFontProperty::installEditorFactory(&setuppanels::createGaugeFontEditor);
    }
    ~FontSelectorTest() override
    {
        // The form points at the property model, which is a member of this fixture. It lets go of
        // it first, before the properties are cleared and the members go.
        if (form != nullptr)
            form->setModel(nullptr);
        properties.clear();
        // Editors installed by the tests may capture local variables of the test body, which no
        // longer exist at this point.
        setuppanels::setGaugeFontEditor({});
        GaugeFontFacesModel::setInstalledFaceSource({});
        // Released so that the unique_ptr does not destroy the frame a second time.
        wxFrame* const going = frame.release();
        going->Destroy();
        // Destroy() on a frame only schedules the deletion. The loop runs until it has happened,
        // so that the selectors, whose slots write to this fixture, are gone while the fixture
        // still exists.
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
    }

    std::shared_ptr<SetupModel> shared() { return std::dynamic_pointer_cast<SetupModel>(model().shared_from_this()); }

    // Creates a selector owned by the frame and records what it emits. The slot is connected
    // before the selector is shown, so an unwanted emission during showing would be recorded too.
    GaugeFontSelector* selector(const GaugeFont& initial)
    {
        auto* const made = new GaugeFontSelector(frame.get(), kelm::String(L"Select Font"), initial);
        made->fontChanged().connect(made, [this](const GaugeFont& emitted) { this->emitted.push_back(emitted); });
        testsupport::showAloneInFrame(*frame, *made, wxSize(360, made->GetBestSize().y), true);
        return made;
    }

    // A gauge's item holding the font.
    kelm::RCPtr<SetupItem> fontItem(const GaugeFont& initial)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> made(setupItem().appendChild(TID_GAUGE).get());
            toItem(initial, *made);
            return made;
        });
    }

    // Builds the property as the form edits it: reads and writes go through the holder to the
    // setup item, and the undo policy wrapped around the font policy records the write on this
    // model. The property works on the holder itself, so the holder has to outlive it.
    kelm::RCPtr<kelm::Property> fontProperty(FontHolder& owner)
    {
        kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy> undo(gaugeFontPolicy(model()));
        undo.setUndoTarget(&model());
        return kelm::makePropertyMfn(&owner, &FontHolder::font, &FontHolder::setFont,
                                     kelm::makePropertyDescription(L"gauge/font", L"Font", L""), undo);
    }

    // Puts the property into the form and returns the selector of its row, or null when the row
    // has another kind of editor. The form is created on the first call. It is meant for one call
    // per test, because a second property would add a second row and fail the row count.
    GaugeFontSelector* editorOf(const kelm::RCPtr<kelm::Property>& property)
    {
        if (form == nullptr) {
            form = new gui::PropertyForm(frame.get());
            testsupport::showAloneInFrame(*frame, *form, wxSize(360, 120), true);
        }
        // Added before the model is set, so that the rows built from the model include it.
        properties.addProperty(property);
        form->setModel(&properties);
        const auto& rows = form->categories().at(0)->rows;
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? nullptr : dynamic_cast<GaugeFontSelector*>(rows.at(0)->editor.get());
    }

    std::unique_ptr<wxFrame, FrameDeleter> frame;
    // Filled only by selectors made through selector(). Editors inside a form are checked by what
    // they write to the item.
    std::vector<GaugeFont> emitted;
    kelm::PropertyModel properties;
    // Owned by the frame as its child window, so it is not deleted here.
    gui::PropertyForm* form = nullptr;
};

// The rows of the completion list as the user sees them.
std::vector<std::string> completionRows(GaugeFontSelector& selector)
{
    std::vector<std::string> rows;
    // The list may have no grid yet. The result is then an empty list instead of a failure.
    gui::ModelGrid* const grid = selector.completion().listGrid();
    kelm::Model* const model = grid != nullptr ? grid->model() : nullptr;
    for (int row = 0; model != nullptr && row < model->rowCount(kelm::ModelIndex::invalid()); ++row)
        rows.push_back(model->displayText(model->index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

} // namespace

TEST_F(FontSelectorTest, SetFontRefusesInvalidFontsAndClampsTheSize)
{
    GaugeFontSelector* const s = selector(font(L"Arial", 18));
    EXPECT_EQ(s->faceEdit()->value(), L"Arial");
    EXPECT_EQ(s->sizeBox()->value(), 18);
    EXPECT_TRUE(s->sizeBox()->IsEnabled());

    // An empty face: refused, the controls disabled, the kept font as it was.
    EXPECT_FALSE(s->setFont(font(L"", 12)));
    EXPECT_FALSE(s->sizeBox()->IsEnabled());
    EXPECT_FALSE(s->boldButton()->IsEnabled());
    EXPECT_FALSE(s->italicButton()->IsEnabled());
    EXPECT_EQ(s->font(), font(L"Arial", 18));
    // A size of 0 makes a font invalid just as an empty face does.
    EXPECT_FALSE(s->setFont(font(L"Arial", 0)));

    // Stored sizes beyond the box's range are clamped, and the kept font takes the box's size.
    EXPECT_TRUE(s->setFont(font(L"Arial", 1000)));
    EXPECT_TRUE(s->sizeBox()->IsEnabled());
    EXPECT_EQ(s->sizeBox()->value(), 999);
    EXPECT_EQ(s->font().size, 999);
    EXPECT_TRUE(s->setFont(font(L"Arial", 65535)));
    EXPECT_EQ(s->font().size, 999);
    EXPECT_TRUE(s->setFont(font(L"Arial", 1)));
    EXPECT_EQ(s->font().size, 2);

    // Unknown style bits stay in the font; the toggles show bits 0 and 1.
    EXPECT_TRUE(s->setFont(font(L"Arial", 12, 0x80 | GaugeFont::Italic)));
    EXPECT_FALSE(s->boldButton()->GetValue());
    EXPECT_TRUE(s->italicButton()->GetValue());
    EXPECT_EQ(s->font().style, 0x82u);
    EXPECT_TRUE(emitted.empty()) << "showing a font is no edit";
}

TEST_F(FontSelectorTest, TogglesAndTheSizeBoxEmitTheEditedFont)
{
    GaugeFontSelector* const s = selector(font(L"Arial", 18));
    s->onBoldToggled(true);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back().displayText(), L"Arial, 18pt Bold");
    EXPECT_EQ(emitted.back().style, GaugeFont::Bold);
    s->onItalicToggled(true);
    ASSERT_EQ(emitted.size(), 2u);
    // Bold (1) and Italic (2) add up: the second toggle works on the font as the first one left
    // it.
    EXPECT_EQ(emitted.back().style, 3u);

    // A size typed into the box.
    s->sizeBox()->setText(kelm::String(L"24"));
    ASSERT_EQ(emitted.size(), 3u);
    EXPECT_EQ(emitted.back(), font(L"Arial", 24, 3));
    s->onBoldToggled(false);
    EXPECT_EQ(emitted.back(), font(L"Arial", 24, GaugeFont::Italic));

    // The emitted font is the kept one: the signal outlives the panel.
    const std::shared_ptr<GaugeFontSelector::FontSignal> signal = s->sharedFontChanged();
    s->Destroy();
    // The deletion may be postponed, so the loop runs until it is done. Otherwise the emission
    // below could still meet a living panel and prove nothing.
    testsupport::runEventLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(s); });
    // There is no value to compare: the test passes if emitting does not reach into the destroyed
    // selector.
    signal->emit(font(L"Arial", 10));
}

TEST_F(FontSelectorTest, TheFaceEditCompletesAndAcceptsFacesByExactName)
{
    GaugeFontSelector* const s = selector(font(L"Arial", 18));
    s->faceEdit()->SetValue(L"c");
    s->onTextEdited(kelm::String(L"c"));
    EXPECT_TRUE(s->completion().isPopupShown());
    // Completion ignores case and matches from the start of the name: "Arial Black" also contains
    // a c but is not offered.
    EXPECT_EQ(completionRows(*s), std::vector<std::string>{"Courier New"});
    // Typed as the user types.
    s->faceEdit()->SetValue(L"");
    s->faceEdit()->SetFocus();
    // The focus event is delivered by hand, so the edit sees it even where SetFocus() has no
    // effect, as may happen without a window manager.
    wxFocusEvent focused(wxEVT_SET_FOCUS, s->faceEdit()->GetId());
    focused.SetEventObject(s->faceEdit());
    s->faceEdit()->GetEventHandler()->ProcessEvent(focused);
    // Goes through the edit's own text event, while the case above called the handler directly.
    s->faceEdit()->WriteText(L"ar");
    // The source names Arial Black before Arial, so this order shows that the list is sorted.
    EXPECT_EQ(completionRows(*s), (std::vector<std::string>{"Arial", "Arial Black"}));
    // The list as it opens below the field (the frame is no higher than the selector: without
    // a window manager the frame would cover the list).
    testsupport::saveScreenshot(s->completion().popup(), "font-selector-completion");
    s->completion().hidePopup();

    // Case-sensitive: "arial" names no face.
    s->onTextAccepted(kelm::String(L"arial"));
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(s->font(), font(L"Arial", 18));
    // Only the face changes; the size of 18 is taken over from the kept font.
    s->onTextAccepted(kelm::String(L"Arial Black"));
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back(), font(L"Arial Black", 18));
    // An empty text shows the kept font's name again.
    s->faceEdit()->SetValue(L"");
    s->onTextAccepted(kelm::String());
    EXPECT_EQ(s->faceEdit()->value(), L"Arial Black");
    EXPECT_EQ(emitted.size(), 1u);

    // A row chosen in the list is a face chosen.
    s->faceEdit()->SetValue(L"cou");
    s->onTextEdited(kelm::String(L"cou"));
    // The key event is handed straight to the handler. Return takes the row offered for "cou", so
    // the emitted name is the full face name and not the text typed so far.
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    s->onKeyDown(enter);
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted.back().name, L"Courier New");
    EXPECT_FALSE(s->completion().isPopupShown());
}

TEST_F(FontSelectorTest, ThePickerRunsTheInstalledEditorOverTheSetup)
{
    {
        // A selector of its own, given a setup while no editor is installed, so that only the
        // missing editor can be what keeps the button disabled.
        GaugeFontSelector* const plain = selector(font(L"Arial", 18));
        plain->setSetup(shared());
        EXPECT_FALSE(plain->pickerButton()->IsEnabled()) << "no editor installed";
        plain->Destroy();
    }
    struct Call
    {
        std::string title;
        GaugeFont font;
        ::Setup* setup = nullptr;
    };
    std::vector<Call> calls;
    // The editor reads this variable by reference, so the test steers the next answer by changing
    // it.
    std::optional<GaugeFont> answer = font(L"Courier New", 30, GaugeFont::Bold);
    setuppanels::setGaugeFontEditor([&](wxWindow*, const kelm::String& title, const GaugeFont& given,
                                        const std::shared_ptr<::Setup>& setup) -> std::optional<GaugeFont> {
        calls.push_back({title.toUtf8(), given, setup.get()});
        return answer;
    });
    GaugeFontSelector* const s = selector(font(L"Arial", 18));
    // The editor is installed by now, so the setup is the only thing still lacking. The button
    // needs both.
    EXPECT_FALSE(s->pickerButton()->IsEnabled()) << "no setup";
    s->setSetup(shared());
    EXPECT_TRUE(s->pickerButton()->IsEnabled());
    s->runFontEditor();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Select Font");
    EXPECT_EQ(calls[0].font, font(L"Arial", 18));
    EXPECT_EQ(calls[0].setup, &model());
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted.back(), *answer);
    EXPECT_TRUE(s->boldButton()->GetValue());

    // Cancelled, or an invalid answer: nothing changes.
    answer.reset();
    // An empty answer means that the user cancelled. The next one has no face and is refused as
    // invalid, so the count of emissions stays at 1.
    s->runFontEditor();
    answer = font(L"", 12);
    s->runFontEditor();
    EXPECT_EQ(emitted.size(), 1u);
    EXPECT_EQ(s->font(), font(L"Courier New", 30, GaugeFont::Bold));
}

TEST_F(FontSelectorTest, AFontRowOfAPropertyFormIsASelectorThatEditsInOneUndoStep)
{
    FontHolder gauge(fontItem(font(L"Arial", 18)));
    // Building the gauge's item was an edit as well. Its undo steps are dropped so that the undo
    // below can only take back the edit of the font.
    m_history.clearUndo();
    GaugeFontSelector* const s = editorOf(fontProperty(gauge));
    ASSERT_NE(s, nullptr) << "the font row's editor is a font selector";
    EXPECT_EQ(s->font(), font(L"Arial", 18));
    EXPECT_EQ(s->title(), L"Select Font");
    EXPECT_EQ(s->setup().get(), &model());

    // Counted after the row is built, so that only the edit itself can add a step.
    const std::size_t steps = history().size();
    s->sizeBox()->setText(kelm::String(L"24"));
    // Reads the item and not the selector, which shows that the edit went all the way through the
    // property. A missing value turns into 0 and fails the comparison.
    EXPECT_EQ(gauge.item().storedValueTP<std::uint16_t>(VID_FONT_POINT_SIZE).value_or(0), 24);
    EXPECT_EQ(history().size(), steps + 1) << "one undo step";
    m_history.undo();
    EXPECT_EQ(gauge.item().storedValueTP<std::uint16_t>(VID_FONT_POINT_SIZE).value_or(0), 18);
    EXPECT_EQ(gauge.font(), font(L"Arial", 18));
}

TEST_F(FontSelectorTest, ATextGaugesFontRowFollowsItsGaugeThroughUndo)
{
    // Brings its own model and history, so the steps below are counted there and not in the
    // fixture's history.
    setuptest::GaugeGridPage grid;
    ASSERT_TRUE(grid.ok());
    const auto text = std::dynamic_pointer_cast<TextBaseGauge>(grid.gauge(4));
    ASSERT_TRUE(text);
    // Set before the undo position is noted, so this write is not counted as part of the edit.
    text->setFont(font(L"DejaVu Sans", 18));
    auto* const gaugeForm = new gui::PropertyForm(frame.get());
    testsupport::showAloneInFrame(*frame, *gaugeForm, wxSize(360, 480), true);
    // The form over the gauge's current property set, as the properties panel shows it after
    // every change of the gauge.
    const auto fontRow = [&]() -> GaugeFontSelector* {
        gaugeForm->setModel(&text->properties().model());
        for (const auto& category : gaugeForm->categories()) {
            for (const auto& row : category->rows) {
                if (auto* const found = dynamic_cast<GaugeFontSelector*>(row->editor.get()))
                    return found;
            }
        }
        return nullptr;
    };
    GaugeFontSelector* s = fontRow();
    ASSERT_NE(s, nullptr) << "the text gauge's font row is a font selector";
    EXPECT_EQ(s->font(), text->font());
    EXPECT_EQ(s->setup().get(), grid.model.get()) << "the gauge's setup";
    testsupport::saveScreenshot(frame.get(), "font-selector");

    const std::uint32_t steps = grid.history.undoPosition();
    s->sizeBox()->setText(kelm::String(L"24"));
    EXPECT_EQ(text->item()->storedValueTP<std::uint16_t>(VID_FONT_POINT_SIZE).value_or(0), 24);
    EXPECT_EQ(grid.history.undoPosition(), steps + 1) << "one undo step";
    grid.history.undo();
    EXPECT_EQ(text->font().size, 18);
    // Runs the refreshes the undo has left waiting in the gauge model, so that the form is filled
    // from the restored gauge.
    grid.page->gaugeModel()->flushRefreshes();
    s = fontRow();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sizeBox()->value(), 18) << "the selector shows the restored size";
    // The page and its gauge are local to this test, while the form lives until the frame goes.
    // The destructor detaches only the fixture's own form, so this one has to let go of the
    // properties here.
    gaugeForm->setModel(nullptr);
}

TEST_F(FontSelectorTest, GaugesOfDifferentFontsShowMultipleInGrey)
{
    FontHolder a(fontItem(font(L"Arial", 18)));
    FontHolder b(fontItem(font(L"Courier New", 12)));
    const kelm::RCPtr<kelm::Property> pa = fontProperty(a);
    const kelm::RCPtr<kelm::Property> pb = fontProperty(b);
    // The combined property is made from plain pointers, so both single properties are kept in
    // local variables for the whole test.
    const std::array<kelm::Property*, 2> both{pa.get(), pb.get()};
    // Ignores what it is given and always answers with the same font, so both gauges can be
    // checked against a known result.
    setuppanels::setGaugeFontEditor([](wxWindow*, const kelm::String&, const GaugeFont&,
                                       const std::shared_ptr<::Setup>&) -> std::optional<GaugeFont> {
        return font(L"Arial Black", 20);
    });
    GaugeFontSelector* const s = editorOf(pa->makeMultiProperty(both));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->faceEdit()->value(), L"{Multiple}");
    EXPECT_EQ(s->faceEdit()->GetForegroundColour(), gui::systemColour(wxSYS_COLOUR_GRAYTEXT));
    // With differing fonts the selector holds the default font, and not that of the first gauge,
    // so neither gauge's font passes for the common one.
    EXPECT_EQ(s->font(), GaugeFont());
    testsupport::saveScreenshot(frame.get(), "font-selector-multiple");

    // A font from the editor goes to both gauges.
    s->runFontEditor();
    EXPECT_EQ(a.font(), font(L"Arial Black", 20));
    EXPECT_EQ(b.font(), font(L"Arial Black", 20));
    EXPECT_EQ(s->faceEdit()->GetForegroundColour(), gui::systemColour(wxSYS_COLOUR_WINDOWTEXT));
}

TEST_F(FontSelectorTest, InstalledFacesAreSortedOnceWithTheRegisteredFaces)
{
    // Six names with one exact duplicate. "arial" differs from "Arial" only in case and stays as
    // an entry of its own, which leaves five.
    GaugeFontFacesModel::setInstalledFaceSource([] {
        return std::vector<kelm::String>{L"b face", L"Arial", L"arial", L"A face", L"Arial", L"Embedded Face"};
    });
    GaugeFontFacesModel& faces = GaugeFontFacesModel::instance();
    faces.refresh();
    const std::vector<std::string> listed = [&] {
        std::vector<std::string> texts;
        for (const kelm::String& name : faces.sortedNames())
            texts.push_back(name.toUtf8());
        return texts;
    }();
    // The order ignores case. A plain comparison of character codes would put "Embedded Face"
    // ahead of "arial" and "b face".
    EXPECT_EQ(listed, (std::vector<std::string>{"A face", "Arial", "arial", "b face", "Embedded Face"}));

    // A setup embedding a font: its registrar's faces join the list at the next refresh, and
    // leave it once the setup has given its registrations back.
    GaugeFontFacesModel::setInstalledFaceSource([] { return FixedFaces; });
    // Installing a registrar returns the one used so far. It is kept so that it can be put back
    // once the check is done.
    const std::shared_ptr<FontRegistrar> saved = setFontRegistrar(std::make_shared<NamingRegistrar>(L"Zz Embedded"));
    {
        // The inner block ends the model's life, and with it the font registration, before the
        // second refresh.
        std::shared_ptr<SetupModel> other = newSetupModel(DisplayType);
        other->embedFont(kelm::String(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        faces.refresh();
        EXPECT_TRUE(faces.contains(kelm::String(L"Zz Embedded")));
        EXPECT_EQ(faces.sortedNames().back(), L"Zz Embedded");
    }
    // The live count of the registrar is zero again, but the list keeps the face until it is
    // refreshed.
    faces.refresh();
    EXPECT_FALSE(faces.contains(kelm::String(L"Zz Embedded")));
    setFontRegistrar(saved);

    // Only the GUI thread may have the list.
    std::atomic<bool> threw = false;
    std::thread([&] {
        // The exception has to be caught inside the thread: leaving the thread's function with it
        // would end the process.
        try {
            GaugeFontFacesModel::instance();
        } catch (const kelm::InternalException& e) {
            threw = e.message() == L"GaugeFontFacesModel::instance: Only expected in main thread";
        }
    }).join();
    EXPECT_TRUE(threw);
}

TEST_F(FontSelectorTest, EmbeddedFacesListEachFileFaceWithItsPosition)
{
    // Asked before a resource page has been made, so this also shows that a missing page is an
    // ordinary case and not a failure.
    EmbeddedFontFacesModel none;
    none.setSetup(shared());
    EXPECT_TRUE(none.rows().empty()) << "no resource page, no faces";

    // File A with two faces, file B with one, as embedding leaves them.
    edit([&] {
        // The true argument lets the group be created if it is not there yet.
        const kelm::RCPtr<SetupGroup> files = model().resourcePage()->childGroup(TID_GAUGE, true);
        for (const auto& [identifier, faces] :
             {std::pair<const wchar_t*, std::vector<const wchar_t*>>{L"A-abcdef", {L"A Regular", L"A Bold"}},
              std::pair<const wchar_t*, std::vector<const wchar_t*>>{L"B-abcdef", {L"B Regular"}}}) {
            const kelm::RCPtr<SetupItem> file = files->insertAt(-1);
            file->setUtf16(VID_FONT, identifier);
            // The faces sit in a group below their file's item, two levels under the page's group.
            // The positions checked later are indexes in this inner group.
            const kelm::RCPtr<SetupGroup> group = file->childGroup(TID_GROUP, true);
            for (const wchar_t* face : faces)
                group->insertAt(-1)->setString(VID_NAME, kelm::String(face));
        }
    });
    // Returned in stored order, file by file, and not sorted by name.
    const std::vector<EmbeddedFontFace> rows = embeddedFontFaces(model());
    struct Expected
    {
        const char* name;
        const char* file;
        std::int32_t position;
    };
    // The position starts again at 0 for each file: B Regular is the third row but the first face
    // of its file.
    const Expected expected[] = {{"A Regular", "A-abcdef", 0}, {"A Bold", "A-abcdef", 1}, {"B Regular", "B-abcdef", 0}};
    // Fatal, because the loop indexes the expected array with the number of rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name.toUtf8(), expected[i].name);
        EXPECT_EQ(rows[i].fontItem->getString(VID_FONT).toUtf8(), expected[i].file);
        EXPECT_EQ(rows[i].position, expected[i].position);
        EXPECT_EQ(rows[i].faceItem->indexInGroup(), expected[i].position);
        // The parent item of a face is the file's item: the group between them does not count as
        // an item of its own.
        EXPECT_EQ(rows[i].faceItem->parentItem().get(), rows[i].fontItem.get());
    }

    EmbeddedFontFacesModel faces;
    faces.setSetup(shared());
    // Sorted by name: A Bold, A Regular, B Regular; each row keeps its face item.
    const EmbeddedFontFace* first = faces.rowOfSorted(0);
    // A Bold comes first by name although it is the second face of its file, so the position of 1
    // shows that sorting did not renumber the faces. Index 3 is one past the last of three rows
    // and gives null.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, L"A Bold");
    EXPECT_EQ(first->position, 1);
    EXPECT_EQ(faces.rowOfSorted(3), nullptr);

    const std::size_t steps = history().size();
    // Takes out the file's item along with its two faces in a single undo step, which leaves one
    // row of the three.
    model().eraseFont(kelm::String(L"A-abcdef"));
    EXPECT_EQ(history().size(), steps + 1);
    faces.refresh();
    ASSERT_EQ(faces.rows().size(), 1u);
    EXPECT_EQ(faces.rows()[0].name, L"B Regular");
    m_history.undo();
    // The list does not follow the setup by itself, neither after erasing nor after undo, so it is
    // refreshed both times.
    faces.refresh();
    ASSERT_EQ(faces.rows().size(), 3u);
    // rows() keeps the stored order, where A Bold has index 1, while rowOfSorted() finds the same
    // face at 0. The undo has therefore restored the order of the faces as well as their number.
    EXPECT_EQ(faces.rows()[1].name, L"A Bold");
}
