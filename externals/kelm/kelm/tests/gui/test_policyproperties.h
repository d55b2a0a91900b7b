// Owners and typed properties for the editor tests: a value of any type in an owner that can
// record its changes into a document's undo history, properties over it with a library policy
// (plain or undo-scoped), a mixed pair of them, and a frame with the editors installed.
#pragma once

#include "../model/test_propertyhelpers.h"
#include "../model/test_undohelpers.h"
#include "core/kelm_command.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_undopropertypolicy.h"
#include "test_gui_app.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testgui {

// One value; with a document every change is recorded as the setup's storage records it.
template <class V>
class Holder : public kelm::GuardedObject
{
public:
    explicit Holder(V value = V(), testsupport::HistoryTarget* document = nullptr)
        : m_value(std::move(value)), m_document(document)
    {
    }

    V get() const { return m_value; }
    void set(const V& value)
    {
        ++writes;
        if (onSet)
            onSet(value);
        if (m_document != nullptr)
            m_document->record(std::make_unique<Change>(*this, m_value, value));
        m_value = value;
    }

    int writes = 0;
    std::function<void(const V&)> onSet;

private:
    class Change : public kelm::Command
    {
    public:
        Change(Holder& holder, V before, V after)
            : m_holder(holder), m_before(std::move(before)), m_after(std::move(after))
        {
        }
        void redo() override { m_holder.m_value = m_after; }
        void undo() override { m_holder.m_value = m_before; }
        kelm::String text() const override { return L"change"; }

    private:
        Holder& m_holder;
        V m_before;
        V m_after;
    };

    V m_value;
    testsupport::HistoryTarget* m_document;
};

// The property of a holder as its editor reaches it.
template <class V, class Policy>
using Typed = kelm::PolicyProperty<V, kelm::EditorPolicyOf_t<Policy>>;

template <class V, class Policy>
kelm::RCPtr<kelm::Property> propertyOf(Holder<V>& holder, const Policy& policy, const wchar_t* label = L"Value")
{
    return kelm::makePropertyMfn(&holder, &Holder<V>::get, &Holder<V>::set,
                                 kelm::makePropertyDescription(L"value", label, L""), policy);
}

template <class P>
kelm::UndoPropertyPolicy<P> undoable(const P& policy, kelm::UndoTarget* document)
{
    kelm::UndoPropertyPolicy<P> undo(policy);
    undo.setUndoTarget(document);
    return undo;
}

template <class V, class Policy>
Typed<V, Policy>* typed(const kelm::RCPtr<kelm::Property>& property)
{
    return dynamic_cast<Typed<V, Policy>*>(property.get());
}

// Two holders whose values differ, each with its property, and the multi-property over both.
template <class V, class Policy>
struct MixedPair
{
    MixedPair(V first, V second, const Policy& policy, const wchar_t* label = L"Value")
        : a(std::move(first), policy_document(policy)), b(std::move(second), policy_document(policy))
    {
        pa = propertyOf(a, policy, label);
        pb = propertyOf(b, policy, label);
        kelm::Property* const members[] = {pa.get(), pb.get()};
        multi = pa->makeMultiProperty(members);
    }

    static testsupport::HistoryTarget* policy_document(const Policy& policy)
    {
        if constexpr (requires { policy.undoTarget(); })
            return static_cast<testsupport::HistoryTarget*>(policy.undoTarget());
        else
            return nullptr;
    }

    Typed<V, Policy>* property() const { return typed<V, Policy>(multi); }

    Holder<V> a;
    Holder<V> b;
    kelm::RCPtr<kelm::Property> pa;
    kelm::RCPtr<kelm::Property> pb;
    kelm::RCPtr<kelm::Property> multi;
};

// A shown frame with a panel to make editors in, the library's editors installed and an undo
// history for undo-scoped properties.
class EditorTest : public ::testing::Test
{
public:
    EditorTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Editors", wxPoint(180, 140), wxSize(420, 300)))
    {
        kelm::gui::wx::installPropertyEditors();
        panel = new wxPanel(frame.get());
        frame->Show();
        testsupport::runPendingEvents();
    }

    // The undo steps recorded so far, the original state excluded.
    int undoSteps() const { return static_cast<int>(testsupport::historyRows(history).size()) - 1; }

    Owned<wxFrame> frame;
    wxPanel* panel = nullptr;
    kelm::CommandHistory history;
    testsupport::HistoryTarget document{history};
};

} // namespace testgui
