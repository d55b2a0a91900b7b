// The faces of the font files a setup embeds, as the font pickers list them: one row per face
// item, file by file in the resource page's order and face by face in each file's order.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <vector>

class Setup;

struct EmbeddedFontFace
{
    // The face item's VID_NAME.
    kelm::String name;
    kelm::RCPtr<SetupItem> faceItem;
    // The font file item that holds the face.
    kelm::RCPtr<SetupItem> fontItem;
    // The face's position among its file's faces (a vector font's reference index).
    std::int32_t position = 0;
};

// None for a setup without a resource page or without embedded fonts.
std::vector<EmbeddedFontFace> embeddedFontFaces(const Setup& setup);
