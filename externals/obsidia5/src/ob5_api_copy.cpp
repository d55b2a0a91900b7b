// The C interface: copies and comparisons, within a session or between two.

#include "ob5_call.h"
#include "ob5_compare.h"
#include "ob5_copy.h"
#include "ob5_registry.h"
#include "ob5_session.h"

using ob5::Call;
using ob5::Node;
using ob5::Session;

namespace {

// The clone is built in full before merge changes the target, so a source that is the target or
// lies above it is read in its unchanged state. The two accesses are separate because source and
// target may belong to different sessions.
void copyContents(const Node& source, Node& target)
{
    Session& to = *target.session();
    to.merge(target, ob5::cloneSubtree(source, source.session()->access(), to.access()));
}

}

extern "C" {

OB5_Item OB5_copyItem(OB5_Item src, OB5_Item dst)
{
    Call call("OB5_copyItem");
    return call.answer<OB5_Item>(nullptr, [&] {
        // The target is looked up first, so when both handles are bad the failure concerns dst.
        Node& target = call.item(dst);
        const Node& source = call.item(src);
        // A root has no place among children: its content goes into the target instead.
        if (source.tid() == 0) {
            copyContents(source, target);
            // Nothing new was attached under a single root, so the caller gets its own dst handle
            // back.
            return dst;
        }
        Session& to = *target.session();
        // The copy joins the tree only once it is complete, so copying an item below itself does
        // not walk into its own growing copy.
        Node& copy = to.adopt(target, ob5::cloneSubtree(source, source.session()->access(), to.access()));
        return ob5::itemHandle(copy);
    });
}

int32_t OB5_copyContents(OB5_Item src, OB5_Item dst)
{
    Call call("OB5_copyContents");
    return call.status([&] {
        Node& target = call.item(dst);
        copyContents(call.item(src), target);
    });
}

int32_t OB5_copyValues(OB5_Item src, OB5_Item dst)
{
    Call call("OB5_copyValues");
    return call.status([&] {
        Node& target = call.item(dst);
        const Node& source = call.item(src);
        if (&source == &target)
            return;
        Session& to = *target.session();
        // All copies are made before setValues runs, so a value that fails to copy leaves the
        // target's values as they were.
        auto values = ob5::copyValues(source, source.session()->access(), to.access());
        to.setValues(target, values);
    });
}

int32_t OB5_copyValue(OB5_Item src, OB5_Item dst, uint16_t vid)
{
    Call call("OB5_copyValue");
    return call.status([&] {
        Node& target = call.item(dst);
        const Node& source = call.item(src);
        const auto value = source.values.find(vid);
        // Tested before the same-item shortcut, so copying an absent value onto its own item fails
        // instead of answering OB5_OK.
        if (!value)
            ob5::fail(OB5_E_NOT_FOUND, "the source has no value of VID " + std::to_string(vid));
        if (&source == &target)
            return;
        Session& to = *target.session();
        to.setValue(target, vid, source.session()->access().copy(*value, to.access()));
    });
}

int32_t OB5_areValuesEqual(OB5_Item a, OB5_Item b)
{
    Call call("OB5_areValuesEqual");
    return call.answer<int32_t>(0, [&] {
        const Node& first = call.item(a);
        const Node& second = call.item(b);
        // A failed call answers 0 as well, so 0 alone does not prove that the values differ.
        return ob5::allValuesEqual(first, first.session()->access(), second, second.session()->access()) ? 1 : 0;
    });
}

int32_t OB5_isValueEqual(uint16_t vid, OB5_Item a, OB5_Item b)
{
    Call call("OB5_isValueEqual");
    return call.answer<int32_t>(0, [&] {
        const Node& first = call.item(a);
        const Node& second = call.item(b);
        // Absent values are not refused here: what get() gives is passed on for the comparison to
        // judge. The results of find are temporaries that live until the whole expression ends, so
        // they outlast the comparison.
        return ob5::valuesEqual(first.values.find(vid).get(), first.session()->access(), second.values.find(vid).get(),
                                second.session()->access())
                   ? 1
                   : 0;
    });
}

int32_t OB5_isValueEquivalent(uint16_t vid, OB5_Item a, OB5_Item b)
{
    Call call("OB5_isValueEquivalent");
    return call.answer<int32_t>(0, [&] {
        const Node& first = call.item(a);
        const Node& second = call.item(b);
        // The VID goes along here, unlike in OB5_isValueEqual, so what counts as equivalent can
        // depend on it.
        return ob5::valuesEquivalent(vid, first.values.find(vid).get(), first.session()->access(), second.values.find(vid).get(),
                                     second.session()->access())
                   ? 1
                   : 0;
    });
}

}
