// The setup's resource page (the page that holds its embedded fonts) and the making of a new
// screen page, which the screens and the resource page share.
#pragma once

#include "document/setup_node.h"
#include "fonts/setup_embeddedfontdata.h"

#include "core/kelm_rcobject.h"

#include <cstdint>

class Setup;

// A new page of that number, appended to the setup item's pages: built with its default
// content in a scratch store of the setup's type, then copied in (recorded for undo).
// kelm::Exception "Screen::createPage: Could not build screen item." when the page cannot
// be built.
kelm::RCPtr<SetupItemImpl> createScreenPage(Setup& setup, std::uint16_t number);

// A page number asked of `createPage` as the 16 bits a page item stores; a wider one would wrap
// onto another page, so it throws kelm::InternalException "Screen::createPage(%0): no such screen number".
std::uint16_t checkedPageNumber(int number);
