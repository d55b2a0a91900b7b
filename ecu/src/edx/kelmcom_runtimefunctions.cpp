/*
 * Keeps the enabled flags of definition objects in step with the enable rules of the extension's
 * functions. Construction makes the runtime functions, resolves their names to objects and links
 * callers to callees; after that, enabler callbacks record results and mark the set dirty. The
 * next update spreads on and off states from the roots down the graph, derives which objects to
 * disable or enable, and flips the flags that differ.
 */
#include "edx/kelmcom_runtimefunctions.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_metaobject.h"

#include <algorithm>
#include <deque>

namespace kelmcom {

namespace {

using Objects = std::vector<kelm::GuardedPtr<MetaObject>>;

MetaObject* find(const Kyn& definition, int kind, const std::string& name)
{
    return definition.findItem(kind, kelm::String::fromUtf8(name));
}

// The error's place in the EDX source, from its place in the expression.
kelm::parsers::Location placeInSource(const kelm::parsers::Location& error, const kelm::parsers::Location& expression)
{
    kelm::parsers::Location at = expression;
    if (error.line <= 1) {
        at.line = expression.line;
        at.column = error.column + expression.column;
    } else {
        at.line = error.line + expression.line - 1;
        at.column = error.column;
    }
    at.offset = error.offset + expression.offset;
    return at;
}

} // namespace

RuntimeFunction::RuntimeFunction(RuntimeFunctions* ownerSet, std::shared_ptr<const Function> described,
                                 ICalibration* calibration, kelm::parsers::Reporter* reporter)
    : owner(ownerSet)
    , function(std::move(described))
{
    buildRule(calibration, reporter);
    resolveNames(calibration);
}

RuntimeFunction::~RuntimeFunction() = default;

// An expression takes precedence over a named option, which is turned into a formula: option F
// gives option('F'). With neither, enabler stays null and enabled keeps its initial true.
void RuntimeFunction::buildRule(ICalibration* calibration, kelm::parsers::Reporter* reporter)
{
    std::string text;
    if (!function->enableIf.expr.text.empty())
        text = function->enableIf.expr.text;
    else if (!function->enableIf.option.empty())
        text = "option('" + function->enableIf.option + "')";
    else
        return;
    enabler = EnablerFormula::create();
    enabler->setCalibration(calibration);
    // Set before the text, so that a result produced while the text is taken in finds its
    // receiver. Capturing this works because the object cannot be copied or moved and owns the
    // enabler.
    enabler->setCallback([this](bool result) { onResult(result); });
    enabler->setText(kelm::String::fromUtf8(text));
    if (reporter == nullptr)
        return;
    for (const kelm::parsers::Token& error : enabler->reporter().errors())
        reporter->report({error.code, placeInSource(error.location, function->enableIf.expr.location), error.message});
}

// Records the rule's result without touching any object; the flags change at the owner's next
// update.
void RuntimeFunction::onResult(bool result)
{
    if (result != enabled && owner != nullptr)
        owner->dirty = true;
    enabled = result;
}

// Names the definition does not know are skipped. Objects in referenced, less the excluded ones,
// become the controlled objects; outputs and inputs are kept apart and are controlled just when
// another list names them too.
void RuntimeFunction::resolveNames(ICalibration* calibration)
{
    const Kyn* definition = calibration != nullptr ? calibration->definition() : nullptr;
    if (definition == nullptr)
        return;
    const Function& f = *function;
    const auto each = [&](const std::vector<std::string>& names, int kind, std::initializer_list<Objects*> into) {
        for (const std::string& name : names)
            if (MetaObject* object = find(*definition, kind, name))
                for (Objects* list : into)
                    list->emplace_back(object);
    };
    each(f.outputs, KindParameter, {&outputs});
    each(f.inputs, KindParameter, {&inputs});
    each(f.locals, KindParameter, {&locals, &valueObjects, &referenced});
    each(f.channels, KindParameter, {&valueObjects, &referenced});
    each(f.options, KindOption, {&referenced});
    each(f.maps, KindMap, {&referenced});
    each(f.tables, KindTable, {&referenced});
    // These names carry no kind, so one name is looked up as all four kinds and may add several
    // objects.
    for (const std::string& name : f.objects) {
        if (MetaObject* channel = find(*definition, KindParameter, name)) {
            valueObjects.emplace_back(channel);
            referenced.emplace_back(channel);
        }
        for (const int kind : {KindOption, KindMap, KindTable})
            if (MetaObject* object = find(*definition, kind, name))
                referenced.emplace_back(object);
    }

    std::unordered_set<const MetaObject*> excluded;
    const auto exclude = [&](const std::vector<std::string>& names, std::initializer_list<int> kinds) {
        for (const std::string& name : names)
            for (const int kind : kinds)
                if (const MetaObject* object = find(*definition, kind, name))
                    excluded.insert(object);
    };
    const EcuDefExtension::ExcludeLists& lists = f.enableIf.exclude;
    exclude(lists.options, {KindOption});
    exclude(lists.channels, {KindParameter});
    exclude(lists.tables, {KindTable});
    exclude(lists.maps, {KindMap});
    exclude(lists.objects, {KindParameter, KindOption, KindMap, KindTable});
    for (const auto& object : referenced)
        if (excluded.count(object.get()) == 0)
            controlled.push_back(object);
}

RuntimeFunctions::RuntimeFunctions(EcuDefExtension& extension, ICalibration* cal, kelm::parsers::Reporter* reporter)
    : calibration(cal)
{
    // The map has to be complete before the links below are made, as a function can name one that
    // comes later.
    for (const auto& function : extension.allFunctions)
        byId[function->id] = std::make_shared<RuntimeFunction>(this, function, cal, reporter);
    // The order of the extension, each id once, at the place of the function that won.
    for (const auto& function : extension.allFunctions) {
        const auto found = byId.find(function->id);
        if (found->second->function == function)
            m_ordered.push_back(found->second);
    }
    std::unordered_set<const RuntimeFunction*> listed;
    for (const auto& runtime : m_ordered) {
        const auto& f = *runtime->function;
        for (const std::string& name : f.functions) {
            const auto callee = byId.find(name);
            if (callee == byId.end())
                continue;
            // Weak pointers, so functions that name each other do not keep one another alive.
            runtime->callees.push_back(callee->second);
            const auto& excluded = f.enableIf.exclude.functions;
            if (std::find(excluded.begin(), excluded.end(), name) == excluded.end())
                runtime->enableChildren.push_back(callee->second);
            listed.insert(callee->second.get());
        }
    }
    for (const auto& runtime : m_ordered)
        if (listed.count(runtime.get()) == 0)
            roots.push_back(runtime);
}

RuntimeFunctions::~RuntimeFunctions()
{
    for (const auto& object : disabledList)
        if (MetaObject* living = object.get())
            living->setEnabled(true);
}

void RuntimeFunctions::computeEffectiveStates()
{
    // Functions reached from the roots through enable children are on while their own rule and
    // every function reaching them is on. Both marks only move one way (on to off, outside to
    // under a rule), so a walk over the graph ends also when it has cycles.
    for (const auto& runtime : m_ordered) {
        runtime->effectiveEnabled = true;
        runtime->underRule = false;
    }
    std::unordered_set<RuntimeFunction*> reached;
    std::deque<RuntimeFunction*> work;
    for (const auto& root : roots) {
        root->effectiveEnabled = root->enabled;
        root->underRule = root->enabler != nullptr;
        reached.insert(root.get());
        work.push_back(root.get());
    }
    while (!work.empty()) {
        RuntimeFunction* parent = work.front();
        work.pop_front();
        for (const auto& weak : parent->enableChildren) {
            const auto child = weak.lock();
            if (!child)
                continue;
            const bool first = reached.insert(child.get()).second;
            // On the first visit the child's own rule counts, since effectiveEnabled still holds
            // the reset value; later visits can just turn it off. With A on and B off both
            // containing C, A sets C on, then B turns it off and queues it again so that its
            // children follow.
            const bool on = (first ? child->enabled : child->effectiveEnabled) && parent->effectiveEnabled;
            const bool rule = child->enabler != nullptr || parent->underRule || (!first && child->underRule);
            if (first || on != child->effectiveEnabled || rule != child->underRule) {
                child->effectiveEnabled = on;
                child->underRule = rule;
                work.push_back(child.get());
            }
        }
    }
}

bool RuntimeFunctions::update(std::vector<DataRef>* changed)
{
    if (!dirty)
        return false;
    computeEffectiveStates();
    // Cleared before the flags are set, so a rule change that arrives during the flips marks the
    // set again for the next call.
    dirty = false;

    disabledSet.clear();
    enabledSet.clear();
    for (const auto& runtime : m_ordered) {
        if (!runtime->underRule)
            continue;
        for (const auto& object : runtime->controlled) {
            MetaObject* living = object.get();
            if (living == nullptr)
                continue;
            // On wins over off when two functions control one object, whichever comes first:
            // turning on erases an earlier entry in disabledSet, and an object already in
            // enabledSet is not added there. The sets therefore stay disjoint.
            if (runtime->effectiveEnabled) {
                enabledSet.insert(living);
                disabledSet.erase(living);
            } else if (enabledSet.count(living) == 0) {
                disabledSet.insert(living);
            }
        }
    }
    // Objects disabled by the previous call that no function turns off now need enabling. This has
    // to run before the list is refilled.
    for (const auto& object : disabledList)
        if (MetaObject* living = object.get(); living != nullptr && disabledSet.count(living) == 0)
            enabledSet.insert(living);
    disabledList.clear();
    // The sets hold raw pointers, which dangle once an object is destroyed; the guarded list is
    // what the next call and the destructor go by.
    for (MetaObject* object : disabledSet)
        disabledList.emplace_back(object);

    ICalibration* cal = calibration.get();
    bool any = false;
    // An object that is no EcuObject, or already has the wanted flag, is left alone and not
    // reported.
    const auto flip = [&](MetaObject& object, bool enable) {
        EcuObject* ecuObject = object.asEcuObject();
        if (ecuObject == nullptr || ecuObject->isEnabled() == enable)
            return;
        ecuObject->setEnabled(enable);
        any = true;
        if (changed != nullptr)
            changed->push_back(object.dataRef(cal));
    };
    for (const auto& object : disabledList)
        if (MetaObject* living = object.get())
            flip(*living, false);
    for (MetaObject* object : enabledSet)
        flip(*object, true);
    return any;
}

} // namespace kelmcom
