/*
 * Checks how a weak proxy stands in for a property that can be destroyed before it, and how a
 * category answers the calls a valued property would answer. A proxy is built over a raw pointer,
 * and the link ends when the target dies or detach() is called. While the link holds, calls are
 * checked by what reached the target; afterwards the proxy has to answer from its own state. A
 * category's proxy differs from a plain one in that its name, label and category role outlive the
 * target.
 */
#include "model/kelm_propertyweakproxy.h"

#include "core/kelm_rcobject.h"
#include "model/kelm_propertycategory.h"
#include "test_propertyhelpers.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kelm::PropertyCategory;
using kelm::PropertyWeakProxy;
using kelm::String;
using testsupport::Editor;
using testsupport::TextProperty;
using Log = std::vector<std::string>;

TEST(PropertyCategory, AnswersAsAGroupWithoutValue)
{
    PropertyCategory category(L"general", L"General");
    EXPECT_EQ(category.asCategory(), &category);
    EXPECT_EQ(category.name(), String(L"general"));
    EXPECT_EQ(category.label(), String(L"General"));
    EXPECT_EQ(category.description(), String());
    EXPECT_EQ(category.valueText(), String());
    // Both writes are accepted and dropped: a category has no value to change, so its text and its
    // variant stay empty.
    category.setValueText(L"ignored");
    category.setFromVariant(kelm::Variant(L"ignored"));
    EXPECT_EQ(category.valueText(), String());
    EXPECT_EQ(category.toVariant().kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(category.createEditor(nullptr, nullptr), nullptr);
    EXPECT_EQ(category.createEditor(kelm::EditorRequest{}), nullptr);
    EXPECT_TRUE(category.isDefault());
    EXPECT_TRUE(category.shouldSerialize());
    EXPECT_FALSE(category.isEditable());
    EXPECT_TRUE(category.isCategory());
    EXPECT_FALSE(category.isDetached());
    // On a category detach() changes nothing, whereas on a proxy the same call cuts the link to
    // the target.
    category.detach();
    EXPECT_FALSE(category.isDetached());

    EXPECT_TRUE(category.isExpanded());
    category.setExpanded(false);
    EXPECT_FALSE(category.isExpanded());
}

TEST(PropertyWeakProxy, ACategoryProxyKeepsTheCopiedTextsAfterTheCategoryIsGone)
{
    auto category = std::make_unique<PropertyCategory>(L"general", L"General");
    PropertyWeakProxy proxy(category.get());
    // The proxy offers itself as the category, not the object it wraps, so the answer does not
    // point at something that may die first.
    EXPECT_EQ(proxy.asCategory(), &proxy);
    category->setExpanded(false);
    // Its own expanded state, not the category's.
    EXPECT_TRUE(proxy.isExpanded());
    // Set before the category dies, so that the check after the reset shows this false being kept
    // rather than the initial true coming back.
    proxy.setExpanded(false);
    EXPECT_TRUE(proxy.isCategory());

    category.reset();
    EXPECT_TRUE(proxy.isDetached());
    EXPECT_TRUE(proxy.isCategory());
    EXPECT_EQ(proxy.name(), String(L"general"));
    EXPECT_EQ(proxy.label(), String(L"General"));
    EXPECT_FALSE(proxy.isExpanded());
    // A category proxy still saves as a category does: an empty value.
    EXPECT_EQ(testsupport::savedElement(proxy), "<p value=\"\"/>\n");
}

TEST(PropertyWeakProxy, ForwardsToALiveTarget)
{
    auto target = std::make_unique<TextProperty>(L"5");
    PropertyWeakProxy proxy(target.get());
    EXPECT_EQ(proxy.asCategory(), nullptr);
    EXPECT_FALSE(proxy.isCategory());
    EXPECT_FALSE(proxy.isDetached());
    EXPECT_EQ(proxy.target(), target.get());
    EXPECT_EQ(proxy.name(), String(L"p"));
    EXPECT_EQ(proxy.label(), String(L"Label"));
    EXPECT_EQ(proxy.description(), String(L"Help"));
    EXPECT_EQ(proxy.valueText(), String(L"5"));
    EXPECT_TRUE(proxy.isEditable());
    EXPECT_FALSE(proxy.isDefault());
    EXPECT_TRUE(proxy.shouldSerialize());

    // The target logs some of its calls, and the comparison below is on the whole log, so adding
    // or reordering calls here changes the expected list.
    proxy.setValueText(L"6");
    proxy.setInherited(true);
    EXPECT_TRUE(proxy.isInherited());
    // This call leaves no entry in the target's log, so it is checked through the target's state
    // instead.
    proxy.setEnabled(false);
    EXPECT_FALSE(target->isEnabled());
    EXPECT_EQ(proxy.createEditor(kelm::EditorRequest{}), nullptr);
    // Loading through the proxy reaches the target as an ordinary text write, the last entry of
    // the log.
    testsupport::loadElement(proxy, "<p value=\"8\"/>");
    EXPECT_EQ(target->calls, (Log{"setValueText(6)", "setInherited(true)", "createEditor", "setValueText(8)"}));

    // The variant forms are never forwarded.
    EXPECT_EQ(proxy.toVariant().kind(), kelm::VariantKind::Empty);
    // The target holds "8" from the load above; a forwarded variant would have turned it into "9".
    proxy.setFromVariant(kelm::Variant(L"9"));
    EXPECT_EQ(target->valueText(), String(L"8"));
}

TEST(PropertyWeakProxy, WithoutALiveTargetAnswersNeutrally)
{
    auto target = std::make_unique<TextProperty>(L"5");
    // Three ways to have no target: it was destroyed, the proxy was detached by hand, or there
    // never was one. The loop below expects the same answers from all three.
    PropertyWeakProxy gone(target.get());
    PropertyWeakProxy detached(target.get());
    PropertyWeakProxy none(nullptr);
    // Done while two proxies are still attached, so that their isEnabled() answering true later
    // shows they did not take over the target's disabled state.
    target->setEnabled(false);
    detached.detach();
    EXPECT_TRUE(detached.isDetached());
    EXPECT_EQ(detached.target(), nullptr);
    target.reset();

    for (PropertyWeakProxy* proxy : {&gone, &detached, &none}) {
        EXPECT_TRUE(proxy->isDetached());
        EXPECT_EQ(proxy->name(), String());
        EXPECT_EQ(proxy->valueText(), String());
        EXPECT_EQ(proxy->createEditor(nullptr, nullptr), nullptr);
        EXPECT_TRUE(proxy->isDefault());
        EXPECT_TRUE(proxy->shouldSerialize());
        EXPECT_FALSE(proxy->isEditable());
        EXPECT_FALSE(proxy->isInherited());
        EXPECT_FALSE(proxy->canInherit());
        // Its own enabled state.
        EXPECT_TRUE(proxy->isEnabled());
        proxy->setEnabled(false);
        EXPECT_FALSE(proxy->isEnabled());
        proxy->setValueText(L"ignored");
        proxy->notifyValueChanged();
        // A plain property's proxy saves nothing once the target is gone.
        EXPECT_EQ(testsupport::savedElement(*proxy), "<p/>\n");
    }
}

TEST(PropertyWeakProxy, ExpandedStateFollowsALiveTarget)
{
    // Starts collapsed while a proxy's own state starts expanded, so the first check can only pass
    // if the question is forwarded.
    struct Expandable : TextProperty
    {
        bool isExpanded() const override { return expanded; }
        void setExpanded(bool value) override { expanded = value; }
        bool expanded = false;
    };
    auto target = std::make_unique<Expandable>();
    PropertyWeakProxy proxy(target.get());
    EXPECT_FALSE(proxy.isExpanded());
    proxy.setExpanded(true);
    EXPECT_TRUE(target->expanded);
    target.reset();
    // Its own state again, which the forwarded calls left alone.
    EXPECT_TRUE(proxy.isExpanded());
}

TEST(PropertyWeakProxy, DestroyEditorNeverDestroysAtOnce)
{
    PropertyWeakProxy proxy(nullptr);
    bool destroyed = false;
    // The editor is handed over by raw pointer and the proxy sees to its disposal, even with no
    // target. The flag is declared outside the editor because it is read after the editor is gone.
    proxy.destroyEditor(nullptr, new Editor(destroyed));
    EXPECT_FALSE(destroyed);
    // The deletion waits for the event loop, so code still running inside the editor when it asks
    // to be closed can return first.
    testsupport::runPendingEvents();
    EXPECT_TRUE(destroyed);
}
