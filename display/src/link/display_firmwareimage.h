// A firmware image file, named by model and version: "PX2-16x00.bin" is model "PX2" at
// version 16x00. The display is told both with the image; the firmware look-ups list images
// by them.
#pragma once

#include "catalogue/setup_firmwareversion.h"

#include "base/kelm_string.h"

#include <string>

struct FirmwareImage
{
    // The model part of the file name in the system code page; empty when the name does not
    // have the form.
    std::string model;
    // The five characters before the extension, empty when they are no version.
    FirmwareVersion version;
    // The full path of the image.
    kelm::String file;
};

// The image of a path. The file name must end in ".bin" (any case) and be longer than nine
// characters; the five characters before ".bin" are the version, what precedes them (less
// trailing characters that are not letters or digits) the model. Any other name leaves model
// and version empty.
FirmwareImage parseFirmwareFileName(const kelm::String& path);
