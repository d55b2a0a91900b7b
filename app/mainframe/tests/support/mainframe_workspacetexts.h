// Workspace files as a user may have them, for the frame's tests and the fuzz harness of the
// workspace reader (which starts its corpus from them). Plain text only.
#pragma once

#include <string>
#include <vector>

namespace mainframe_test {

struct WorkspaceText
{
    const char* what;
    std::string text;
};

// The configure tab as the document at the right of a docked window that shows one panel of
// panelClass under the caption "Caption", with its title property.
inline std::string dockedPanelWorkspace(const std::string& panelClass, const std::string& title)
{
    return "<workspace><layout><component class=\"DockSplitter\" split=\"Horizontal\" proportion=\"0.3\" "
           "size1=\"200\" size2=\"400\">"
           "<component class=\"DockedWindow\" show_title_bar=\"1\" show_border=\"1\"><windows>"
           "<info active=\"1\" title=\"Caption\"><window class=\"" + panelClass + "\">"
           "<properties><appearance><title value=\"" + title + "\"/></appearance></properties></window>"
           "</info></windows></component>"
           "<component class=\"DockDocument\"><size priority=\"1\"/><window class=\"ConfigureTab\"/></component>"
           "</component><panels/></layout></workspace>";
}

inline std::vector<WorkspaceText> workspaceTexts()
{
    return {
        {"no workspace element", "<other><layout/></other>"},
        {"a workspace without layout", "<workspace><other/></workspace>"},
        {"an empty layout", "<workspace><layout/></workspace>"},
        {"a docked test panel", dockedPanelWorkspace("WorkspaceTestPanel", "History")},
        {"an unknown window class",
         "<workspace><layout><component class=\"DockSplitter\" split=\"Vertical\">"
         "<component class=\"DockedWindow\"><windows><info title=\"gone\"><window class=\"NoSuchPanel\"/></info>"
         "</windows></component>"
         "<component class=\"DockDocument\"><window class=\"configuretab\"/></component>"
         "</component><panels/></layout></workspace>"},
        {"a node that fails to read",
         "<workspace><layout><component class=\"DockSplitter\"><component class=\"DockSplitter\">"
         "<size priority=\"many\"/></component>"
         "<component class=\"DockDocument\"><window class=\"ConfigureTab\"/></component></component>"
         "</layout></workspace>"},
        {"hidden and auto-hidden windows",
         "<workspace><layout><component class=\"DockSplitter\" split=\"Horizontal\">"
         "<component class=\"DockedWindow\" state=\"Hidden\" unhidden=\"AutoHide\"><windows><info title=\"a\" "
         "hidden=\"1\"><window class=\"WorkspaceTestPanel\"/><best_size width=\"200\" height=\"-1\"/></info>"
         "</windows></component>"
         "<component class=\"DockDocument\"><window class=\"ConfigureTab\"/></component></component>"
         "<panels><component class=\"DockPanel\"/></panels></layout></workspace>"},
    };
}

} // namespace mainframe_test
