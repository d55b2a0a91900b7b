// kelm::ISettings: the key and value settings store as windows, dialogs and settings-bound
// properties see it. Keys are names, mostly slash paths ("updates/enabled").
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"

namespace kelm {

// No virtual destructor: a store is never deleted through this interface.
class ISettings
{
public:
    // A null value removes the key; an equal value changes nothing. True when the store
    // changed.
    virtual bool setValue(const String& key, const Variant& value) = 0;
    // A copy of the stored value, or of defaultValue when the key is absent.
    virtual Variant value(const String& key, const Variant& defaultValue) = 0;
    virtual void remove(const String& key) = 0;

protected:
    ISettings() = default;
    ISettings(const ISettings&) = default;
    ISettings& operator=(const ISettings&) = default;
    ~ISettings() = default;
};

} // namespace kelm
