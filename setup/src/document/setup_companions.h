// The models a setup model makes over its content while it initialises: channels, graphics,
// screens and their graphics, graphic inputs, LEDs, alarm triggers, lap timing and tags.
// Each lives in its own area; the setup reaches it only through the small interface below,
// which holds just the calls the setup makes on it. The areas register their factories in a
// process-wide table at start-up; a setup made while a factory is missing goes without that
// companion, and asking the setup for it then throws.
#pragma once

#include "document/setup_checkmodel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <functional>
#include <memory>

class GraphicSource;
class Setup;
class UnifiedChannelModel;

// What draws the screens of the setup; shared with the views that draw them.
class SetupScreenGraphics
{
public:
    virtual ~SetupScreenGraphics() = default;
};

class SetupChannelModel
{
public:
    virtual ~SetupChannelModel() = default;
    // Emitted whenever the channel list changes.
    virtual const kelm::Signal<>& changed() const = 0;
    // reduced: only what an export or upload of a preview needs.
    virtual void loadChannels(bool reduced) = 0;
    // Every channel takes the units the setup's unit preferences prefer.
    virtual void applyUnitPreferences() = 0;
    virtual void clearChannels() = 0;
    // The setup delivered its queued node events.
    virtual void applyPendingChanges() {}
    // The channel list the setup's channel look-ups answer from; null when this companion
    // keeps none.
    virtual UnifiedChannelModel* unifiedModel() { return nullptr; }
};

// The setup's graphics library: the setup answers its graphic look-ups through it.
class SetupGraphicModel
{
public:
    virtual ~SetupGraphicModel() = default;
    // Drops every graphic source it made; the setup calls it when it closes.
    virtual void clearGraphics() = 0;
    // The source of the first graphic stored under exactly that name; null when none.
    virtual kelm::GuardedPtr<GraphicSource> findSourceByName(const kelm::String& name) const = 0;
    // The source of a TID_BITMAP item of the setup; null for any other item.
    virtual kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const = 0;
    // Adds the image file as a new graphic named name (the path when name is empty) and
    // answers its source; the file's load error passes.
    virtual kelm::GuardedPtr<GraphicSource> addGraphicFromFile(const kelm::String& path, const kelm::String& name) = 0;
};

class SetupScreen
{
public:
    virtual ~SetupScreen() = default;
    virtual void loadPages() = 0;
    // The item of the page with that number; null when there is none.
    virtual kelm::RCPtr<SetupItemImpl> page(int number) const = 0;
    // Makes the page of that number, recorded for undo, and answers its item; by default it
    // is built as every new page is (createScreenPage, setup_resourcepage.h).
    virtual kelm::RCPtr<SetupItemImpl> createPage(Setup& setup, int number);
    // The setup is about to be saved under this file name (empty: it has none).
    virtual void setFileName(const kelm::String& name) { static_cast<void>(name); }
    // The name messages and undo steps give a page item: by default its own name, else
    // "Screen <n>" with its VID_IDNUM.
    virtual kelm::String pageDisplayName(SetupItem& page) const;
};

// The setup's graphics followed by its graphic selector channels.
class SetupGraphicInputModel
{
public:
    virtual ~SetupGraphicInputModel() = default;
    // The file source of a TID_BITMAP item, the input source of a selector channel's item;
    // null for any other item.
    virtual kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const = 0;
};

class SetupLedSetup
{
public:
    virtual ~SetupLedSetup() = default;
    // Brings the LED rules into their stored form before a save and answers the condition
    // format version they need (0 to 3).
    virtual int convertLedRulesForSave(const std::shared_ptr<Setup>& setup)
    {
        static_cast<void>(setup);
        return 0;
    }
};

class SetupAlarmTriggerModel
{
public:
    virtual ~SetupAlarmTriggerModel() = default;
    // Whether the channel item is one of the setup's alarm page triggers.
    virtual bool isTrigger(const SetupItem& channel) const
    {
        static_cast<void>(channel);
        return false;
    }
};

// Made, inside an undo scope, for displays with lap timing; it makes sure of its data
// collator channel itself.
class SetupLapTiming
{
public:
    virtual ~SetupLapTiming() = default;
};

// The defined tag names of the setup, merged with the tags files; made on the first request.
class SetupTagDefinitions
{
public:
    virtual ~SetupTagDefinitions() = default;
};

// One factory per companion; an empty one makes none. The check model's factory replaces the
// passive check model. GUI thread only, like the setups they serve.
struct SetupCompanionFactories
{
    template <class Companion>
    using Factory = std::function<std::unique_ptr<Companion>(Setup&)>;

    std::function<std::shared_ptr<SetupScreenGraphics>(Setup&)> screenGraphics;
    Factory<SetupCheckModel> checkModel;
    Factory<SetupChannelModel> channelModel;
    Factory<SetupGraphicModel> graphicModel;
    Factory<SetupScreen> screen;
    // Made after the channels are loaded; it may ask the setup for its graphic model.
    Factory<SetupGraphicInputModel> graphicInputs;
    Factory<SetupLedSetup> ledSetup;
    Factory<SetupAlarmTriggerModel> alarmTriggers;
    Factory<SetupLapTiming> lapTiming;
    Factory<SetupTagDefinitions> tagDefinitions;
};

SetupCompanionFactories& setupCompanionFactories();
