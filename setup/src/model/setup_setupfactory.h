// The only ways a setup model comes into being. Each factory builds the model and its control
// block in one allocation and initialises it before anyone sees it; an exception from either
// step destroys the half-built model (closing its storage session) and reaches the caller.
#pragma once

#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <cstdint>
#include <memory>

// The file cannot be opened or holds no setup.
KELM_DECLARE_EXCEPTION(InvalidSetupFileException, kelm::Exception);
// A preview of a setup that needs a newer program.
KELM_DECLARE_EXCEPTION(IncompatibleSetupFileException, kelm::Exception);
// Unknown file extension or display type.
KELM_DECLARE_EXCEPTION(UnknownSetupFileTypeException, kelm::Exception);

// For editing.
std::shared_ptr<SetupModel> openSetupModel(const kelm::String& path);
// A new setup of the display type with its default content; opens as not modified.
std::shared_ptr<SetupModel> newSetupModel(std::uint16_t displayType);
// A copy of the source's whole store, without a file path.
std::shared_ptr<SetupModel> newClone(const SetupModel& source);
// For export or upload only: no upgrade, repairs, checks or undo listening.
std::shared_ptr<SetupModel> openPreview(const kelm::String& path);
// A new setup for the XML import to fill: its pages get no labels.
std::shared_ptr<SetupModel> newForImport(std::uint16_t displayType);

// The program's name in messages, and its version as a setup records it ("2.4.2").
kelm::String applicationName();
kelm::String applicationVersion();
// The program's name as users read it ("KELM Screen Mill"), not its folder name.
kelm::String applicationDisplayName();
