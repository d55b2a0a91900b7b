// RuntimeFunction and RuntimeFunctions: the EDX functions of an extension at run time. Each
// function follows its enable rule through an enabler formula; while a function is off, the
// definition objects it controls are disabled. A contained function is on only while every
// function that contains it is on.
#pragma once

#include "edx/kelmcom_edxextension.h"
#include "formula/kelmcom_enablerformula.h"

#include "base/kelmcom_dataref.h"
#include "core/kelm_guardedobject.h"
#include "xml/kelm_parserdiagnostics.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelmcom {

class ICalibration;
class MetaObject;
class RuntimeFunctions;

class RuntimeFunction
{
public:
    using Function = EcuDefExtension::Function;

    // Builds the enable rule (its errors go to the reporter, placed in the EDX source) and
    // resolves the names in the calibration's definition.
    RuntimeFunction(RuntimeFunctions* owner, std::shared_ptr<const Function> function, ICalibration* calibration,
                    kelm::parsers::Reporter* reporter);
    RuntimeFunction(const RuntimeFunction&) = delete;
    RuntimeFunction& operator=(const RuntimeFunction&) = delete;
    ~RuntimeFunction();

    RuntimeFunctions* owner;
    std::shared_ptr<const Function> function;
    std::unique_ptr<EnablerFormula> enabler;
    std::vector<std::weak_ptr<RuntimeFunction>> callees;
    std::vector<kelm::GuardedPtr<MetaObject>> outputs;
    std::vector<kelm::GuardedPtr<MetaObject>> inputs;
    std::vector<kelm::GuardedPtr<MetaObject>> locals;
    std::vector<kelm::GuardedPtr<MetaObject>> valueObjects;
    std::vector<kelm::GuardedPtr<MetaObject>> referenced;
    std::vector<kelm::GuardedPtr<MetaObject>> controlled;
    std::vector<std::weak_ptr<RuntimeFunction>> enableChildren;
    bool enabled = true;
    bool effectiveEnabled = true;
    bool underRule = false;

private:
    void buildRule(ICalibration* calibration, kelm::parsers::Reporter* reporter);
    void resolveNames(ICalibration* calibration);
    // The enabler's result: a change marks the owner.
    void onResult(bool result);
};

class RuntimeFunctions
{
public:
    // One runtime function per id of the extension's functions (the last of an id wins).
    RuntimeFunctions(EcuDefExtension& extension, ICalibration* calibration, kelm::parsers::Reporter* reporter);
    RuntimeFunctions(const RuntimeFunctions&) = delete;
    RuntimeFunctions& operator=(const RuntimeFunctions&) = delete;
    // Enables again every living object this set disabled.
    ~RuntimeFunctions();

    // Brings the enabled flags of the controlled objects up to date after a change of some
    // rule; the data reference of every object whose flag changed goes to changed. True when
    // any flag changed.
    bool update(std::vector<DataRef>* changed = nullptr);

    kelm::GuardedPtr<ICalibration> calibration;
    std::vector<std::shared_ptr<RuntimeFunction>> roots;
    std::unordered_map<std::string, std::shared_ptr<RuntimeFunction>> byId;
    std::unordered_set<MetaObject*> disabledSet;
    std::unordered_set<MetaObject*> enabledSet;
    std::vector<kelm::GuardedPtr<MetaObject>> disabledList;
    bool dirty = true;

private:
    void computeEffectiveStates();

    // The runtime functions of byId in the order of the extension's functions.
    std::vector<std::shared_ptr<RuntimeFunction>> m_ordered;
};

} // namespace kelmcom
