// Records what a model announces, one short text per signal: "inserted(p,f,l)" and
// "removed(p,f,l)" with p the parent's row (-1 for the root), "reset" for changed with the
// empty selection, "changed(r:c ...)" for changed with cells, "structure" for
// structureChanged.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"

#include <string>
#include <vector>

namespace testsupport {

class ModelRecorder : public kelm::GuardedObject
{
public:
    explicit ModelRecorder(const kelm::Model& model)
    {
        model.rowsInserted.connect(this, [this](const kelm::ModelIndex& parent, int first, int last) {
            events.push_back("inserted" + range(parent, first, last));
        });
        model.rowsRemoved.connect(this, [this](const kelm::ModelIndex& parent, int first, int last) {
            events.push_back("removed" + range(parent, first, last));
        });
        model.changed.connect(this, [this](const kelm::ModelSelection& selection) {
            if (selection.isEmpty()) {
                events.push_back("reset");
                return;
            }
            std::string text = "changed(";
            for (const kelm::ModelIndex& index : selection)
                text += std::to_string(index.row()) + ":" + std::to_string(index.column()) + " ";
            text.back() = ')';
            events.push_back(text);
        });
        model.structureChanged.connect(this, [this] { events.push_back("structure"); });
    }

    // The events so far, and forgets them.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;

private:
    static std::string range(const kelm::ModelIndex& parent, int first, int last)
    {
        return "(" + std::to_string(parent.row()) + "," + std::to_string(first) + "," + std::to_string(last) + ")";
    }
};

} // namespace testsupport
