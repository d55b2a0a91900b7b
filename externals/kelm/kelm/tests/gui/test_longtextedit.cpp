// The long text field and its dialog kept in step, and the event proxy's bindings.
#include "gui/edits/kelm_gui_wx_longtextedit.h"

#include "test_gui_app.h"

#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

class CountingLongTextEdit : public LongTextEdit
{
public:
    using LongTextEdit::LongTextEdit;
    int attentionRequests = 0;

protected:
    void requestAttention(LongTextEditDialog&) override { ++attentionRequests; }
};

void clickButton(LongTextEdit& field)
{
    wxCommandEvent event(wxEVT_BUTTON, field.button->GetId());
    event.SetEventObject(field.button);
    field.button->ProcessWindowEvent(event);
}

void endWith(LongTextEditDialog& dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(event);
}

class LongTextEditTest : public ::testing::Test
{
protected:
    LongTextEditTest()
    {
        field = new CountingLongTextEdit(frame.get(), L"first");
        field->edit->textChanged.connect([this](const String& t) { log.push_back(L"changed " + t.ToStdWstring()); });
        field->edit->editingFinished.connect(
                                             [this](const String& t) { log.push_back(L"finished " + t.ToStdWstring()); });
        frame->Show();
    }

    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"long text", wxPoint(120, 120), wxSize(300, 100))};
    CountingLongTextEdit* field = nullptr;
    std::vector<std::wstring> log;
};

TEST_F(LongTextEditTest, ButtonShowsAnEllipsis)
{
    EXPECT_EQ(field->button->GetLabel(), wxString(L"\u2026"));
    EXPECT_EQ(field->dialog(), nullptr);
}

TEST_F(LongTextEditTest, SecondClickReusesRefreshesAndFlashesTheDialog)
{
    clickButton(*field);
    LongTextEditDialog* const first = field->dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->text(), L"first");
    EXPECT_EQ(field->attentionRequests, 0);

    first->setText(L"scribbled");
    clickButton(*field);
    EXPECT_EQ(field->dialog(), first);
    EXPECT_EQ(first->text(), L"first");
    EXPECT_EQ(field->attentionRequests, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(LongTextEditTest, FieldTextReachesOnlyAShownDialog)
{
    clickButton(*field);
    LongTextEditDialog* const dialog = field->dialog();
    ASSERT_NE(dialog, nullptr);
    field->edit->ChangeValue(L"typed");
    field->edit->textChanged.emit(L"typed");
    EXPECT_EQ(dialog->text(), L"typed");
    field->setValue(L"by code");
    EXPECT_EQ(dialog->text(), L"by code");
    EXPECT_EQ(field->text(), L"by code");

    // Hidden without ending: the dialog stays but is not kept in step.
    dialog->wxDialog::Show(false);
    field->edit->ChangeValue(L"while hidden");
    field->edit->textChanged.emit(L"while hidden");
    field->setValue(L"code while hidden");
    EXPECT_EQ(dialog->text(), L"by code");
}

TEST_F(LongTextEditTest, AcceptingIsAUserEditCancellingNothing)
{
    struct Case { const char* name; int id; const wchar_t* typed; std::vector<std::wstring> want; const wchar_t* text; };
    const Case cases[] = {
        {"accept unchanged", Dialog::OkId, nullptr, {L"changed first", L"finished first"}, L"first"},
        {"accept changed", Dialog::OkId, L"second", {L"changed second", L"finished second"}, L"second"},
        {"cancel changed", Dialog::CancelId, L"second", {}, L"first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setValue(L"first");
        log.clear();
        clickButton(*field);
        LongTextEditDialog* const dialog = field->dialog();
        ASSERT_NE(dialog, nullptr);
        if (c.typed != nullptr)
            dialog->setText(c.typed);
        endWith(*dialog, c.id);
        EXPECT_EQ(log, c.want);
        EXPECT_EQ(field->text(), c.text);
        // It destroyed itself: the next click makes a new one.
        testsupport::runEventLoopUntil([this] { return field->dialog() == nullptr; });
        EXPECT_EQ(field->dialog(), nullptr);
    }
}

// A listener may take the field away when it hears of the dialog's result.
TEST_F(LongTextEditTest, AListenerMayDestroyTheFieldOnTheDialogsResult)
{
    const struct
    {
        const char* name;
        const wchar_t* typed;
    } cases[] = {{"unchanged", nullptr}, {"changed", L"second"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* doomed = new LongTextEdit(frame.get(), L"first");
        int finished = 0;
        doomed->edit->textChanged.connect([&doomed](const String&) {
            if (doomed != nullptr) {
                LongTextEdit* const gone = doomed;
                doomed = nullptr;
                gone->Destroy();
            }
        });
        doomed->edit->editingFinished.connect([&finished](const String&) { ++finished; });
        clickButton(*doomed);
        LongTextEditDialog* const dialog = doomed->dialog();
        ASSERT_NE(dialog, nullptr);
        if (c.typed != nullptr)
            dialog->setText(c.typed);
        endWith(*dialog, Dialog::OkId);
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(finished, 0);
        testsupport::runPendingEvents();
    }
}

TEST_F(LongTextEditTest, DialogTitleFallsBackToEditText)
{
    clickButton(*field);
    ASSERT_NE(field->dialog(), nullptr);
    EXPECT_EQ(field->dialog()->GetTitle(), wxString(L"Edit Text"));
    endWith(*field->dialog(), Dialog::CancelId);
    testsupport::runEventLoopUntil([this] { return field->dialog() == nullptr; });

    field->setDialogTitle(L"Notes");
    clickButton(*field);
    ASSERT_NE(field->dialog(), nullptr);
    EXPECT_EQ(field->dialog()->GetTitle(), wxString(L"Notes"));
    EXPECT_EQ(field->attentionRequests, 0);
}

TEST_F(LongTextEditTest, DestroyingTheFieldDestroysItsDialog)
{
    clickButton(*field);
    wxWeakRef<wxWindow> dialog(field->dialog());
    ASSERT_TRUE(dialog);
    field->Destroy();
    testsupport::runEventLoopUntil([&dialog] { return !dialog; });
    EXPECT_FALSE(dialog);
}

TEST_F(LongTextEditTest, DialogLayout)
{
    clickButton(*field);
    LongTextEditDialog* const dialog = field->dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->edit(), nullptr);
    EXPECT_TRUE(dialog->edit()->IsMultiLine());
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_NE(dialog->FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    EXPECT_EQ(dialog->GetParent(), field);
}

// Counts what reaches it and whether the binding deleted it.
class CountingCallback : public EventCallback
{
public:
    CountingCallback(std::vector<int>& seen, bool& deleted) : m_seen(seen), m_deleted(deleted) {}
    ~CountingCallback() override { m_deleted = true; }
    void handleEvent(wxEvent& event) override { m_seen.push_back(event.GetId()); }

private:
    std::vector<int>& m_seen;
    bool& m_deleted;
};

TEST(EventProxyTest, BindingsShareTheOneProxyAndOwnTheirCallbacks)
{
    EXPECT_EQ(&EventProxy::instance(), &EventProxy::instance());
    std::vector<int> first, second;
    bool firstDeleted = false, secondDeleted = false;
    {
        wxEvtHandler source;
        EventProxy::bind(source, wxEVT_BUTTON, new CountingCallback(first, firstDeleted), 10, 19);
        EventProxy::bind(source, wxEVT_BUTTON, new CountingCallback(second, secondDeleted), 30);
        for (const int id : {5, 10, 15, 19, 20, 30})
        {
            wxCommandEvent event(wxEVT_BUTTON, id);
            source.ProcessEvent(event);
        }
        EXPECT_EQ(first, (std::vector<int>{10, 15, 19}));
        EXPECT_EQ(second, (std::vector<int>{30}));
        EXPECT_FALSE(firstDeleted);
    }
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
}

TEST(EventProxyTest, EventWithoutCallbackIsPassedOn)
{
    wxCommandEvent event(wxEVT_BUTTON, 1);
    event.Skip(false);
    EventProxy::instance().forward(event);
    EXPECT_TRUE(event.GetSkipped());
}

} // namespace
