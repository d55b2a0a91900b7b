// The conversion of a setup to another display type, store to store. A setup model belongs to
// the GUI thread, so the conversion never touches one: the GUI thread hands it a private copy
// of the source setup's store and a new default store of the target type, and the conversion
// (which may then run on any thread) reads the one and writes only the other. Nothing of the
// source model or its file is ever written.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "conversion/setup_conversionscale.h"

#include "storage_session.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class SetupModel;

// The source of a conversion: a store of its own, never written by the conversion.
struct ConversionSource
{
    Obsidia5::Session session;
    std::uint16_t setupTypeId = 0;
    DisplayDefinition display;
    // Empty for a setup never saved.
    kelm::String filePath;
};

// The target of a conversion: the default setup of the target display type.
struct ConversionTarget
{
    Obsidia5::Session session;
    std::uint16_t setupTypeId = 0;
    DisplayDefinition display;
};

// Both on the GUI thread. The source is a deep copy of the model's store (kelm::Exception
// "Could not copy setup" when the engine refuses); the target is the store of a new default
// setup of the display type, as a new setup of that type starts (kelm::Exception for a
// display type this program does not edit).
ConversionSource copyConversionSource(const SetupModel& source);
ConversionTarget makeConversionTarget(std::uint16_t displayType);

class SetupConversion
{
public:
    // Messages at level Warning or Info, already translated and filled.
    using LogCallback = std::function<void(kelm::logging::Level, const kelm::String&)>;

    SetupConversion(ConversionSource source, ConversionTarget target, LogCallback log, bool rescaleOption);
    SetupConversion(const SetupConversion&) = delete;
    SetupConversion& operator=(const SetupConversion&) = delete;

    // The content of the source that the target supports, converted into the target store;
    // false when stopped on the way (the target is then partly filled).
    bool convertContent();
    // convertContent, then the target store saved atomically beside the source (see
    // convertedSetupPath). No path when stopped: nothing is written then. A failed save throws
    // kelm::Exception with the path and the engine's text and leaves no file.
    std::optional<kelm::String> convert();

    // From any thread: the running conversion leaves at its next item.
    void stop() { m_running.store(false); }
    bool isRunning() const { return m_running.load(); }

    const ConversionScale& scale() const { return m_scale; }
    const Obsidia5::Session& targetSession() const { return m_target.session; }

private:
    void log(kelm::logging::Level level, const kelm::String& text) const;

    void convertBitmaps();
    void convertExternalEquipment();
    void convertChannels();
    void convertPredefinedChannel(OB5_Item channel);
    void convertChannel(OB5_Item channel);
    void convertEventManager();
    void convertCanConnections();
    void convertScreens();
    void convertStartScreen(OB5_Item source, OB5_Item target);
    void convertScreen(OB5_Item source, OB5_Item target);
    void rescaleGauge(OB5_Item gauge) const;
    void convertFonts(OB5_Item item) const;
    void convertColourMap(OB5_Item gauge, OB5_Item sourceGauge, OB5_Item channel);
    OB5_Item colourMapPreset(OB5_Item sensor, const kelm::String& name, double& start, double& end);
    kelm::String freeModifierName(const kelm::String& gaugeName) const;

    ConversionSource m_source;
    ConversionTarget m_target;
    LogCallback m_log;
    ConversionScale m_scale;
    std::atomic<bool> m_running{true};
    // Source gauge item -> the source channel whose function table becomes its colour map.
    std::map<OB5_Item, OB5_Item> m_colourTableGauges;
    OB5_Item m_sourceRoot = nullptr;
    OB5_Item m_sourceSetup = nullptr;
    OB5_Item m_targetRoot = nullptr;
    OB5_Item m_targetSetup = nullptr;
};
