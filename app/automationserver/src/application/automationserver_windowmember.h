#pragma once

// What every window-control member shares: the call frame with the options' file settings,
// the main window's presence, and failures turned into codes with their text kept.

#include "frame/automation_callframe.h"

#include "frame/mainframe_appmainframe.h"

#include "data/kelm_variant.h"
#include "system/kelm_dispatch.h"

#include <exception>
#include <new>

namespace automation {

// The text of a failure that ends a member, unless the call already has one.
void storeFailureText(const std::exception& failure);

// Runs `body(mainFrame)` inside a call frame with the options' file settings; the frame and
// settings are restored however it ends. No main window gives E_POINTER, memory running out
// E_OUTOFMEMORY, any other exception E_UNEXPECTED with its text as the call's error text.
template <typename Body>
HRESULT runWindowMember(const kelm::VARIANT& options, Body body)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = AppMainFrame::instance();
    if (main == nullptr)
        return kelm::E_POINTER;
    try {
        return body(*main);
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        storeFailureText(e);
        return kelm::E_UNEXPECTED;
    } catch (...) {
        // Nothing of a failure may cross back to the script's side.
        return kelm::E_UNEXPECTED;
    }
}

} // namespace automation
