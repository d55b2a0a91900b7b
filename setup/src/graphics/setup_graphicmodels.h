// The list models of a setup's graphics, whose rows are graphic sources: the setup's bitmaps
// (GraphicModel, which also adds bitmaps), the bitmaps followed by the setup's graphic
// selectors (GraphicInputModel), and a plain list that a choice dialog fills
// (GraphicListModel). Every model has one column; an index is (row, 0) without parent. Names
// compare exactly: same length, same UTF-16 code units. Sources are made the first time a row
// or item is asked for and kept until their item goes or the setup closes. GUI thread only.
#pragma once

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_companions.h"
#include "document/setup_nodeevent.h"
#include "document/setup_tidmodel.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicresize.h"
#include "graphics/setup_graphicsource.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_model.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <map>
#include <memory>

class GraphicModel;
class Setup;

class GraphicSourceModel : public kelm::Model
{
public:
    // The name by which the row's graphic is found.
    virtual kelm::String nameAt(int row) const = 0;
    // The row's graphic fitted into size; a null bitmap when there is none.
    virtual wxBitmap thumbnailAt(int row, const wxSize& size) const = 0;
    // The first row whose nameAt equals name exactly; the invalid index when none does.
    virtual kelm::ModelIndex indexOfName(const kelm::String& name) const;
    // The first row holding that very source object; the invalid index when none does.
    virtual kelm::ModelIndex indexOfSource(const GraphicSource* source) const;
    // Null when the row is out of range.
    virtual kelm::GuardedPtr<GraphicSource> sourceAt(int row) const = 0;
    // Null when the model has no source for the item.
    virtual kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const = 0;
    // The row's source selects its graphic by a channel value.
    virtual bool isInputRow(int row) const = 0;
    virtual GraphicModel& graphicModel() const = 0;
    // Only the graphic model adds graphics; the others answer null.
    virtual kelm::GuardedPtr<GraphicSource> addGraphicFromFile(const kelm::String& path, const kelm::String& name);

    using kelm::Model::rowCount;
    int columnCount(const kelm::ModelIndex& parent) const override;
};

// The setup's TID_BITMAP items, in stored order, each shown through its GraphicSourceFile.
class GraphicModel final : public GraphicSourceModel, public SetupGraphicModel, public SetupNodeListener
{
public:
    // Over the setup item's TID_BITMAP group, made when missing.
    explicit GraphicModel(Setup& setup);
    ~GraphicModel() override;
    GraphicModel(const GraphicModel&) = delete;
    GraphicModel& operator=(const GraphicModel&) = delete;

    Setup& setup() const { return m_setup; }
    // The TID_BITMAP item of a row; null out of range.
    kelm::RCPtr<SetupItem> itemAtRow(int row) const { return m_items.itemAtRow(row); }
    // -1 for a null item or one that is not listed.
    int rowOfItem(const kelm::RCPtr<SetupItem>& item) const;
    // graphicAt (0) of the row's source; null without one.
    kelm::GuardedPtr<Graphic> graphicAt(int row) const;
    // The source of the first row whose stored name equals name; null when none does.
    kelm::GuardedPtr<GraphicSource> findSourceByName(const kelm::String& name) const override;

    // Between beginInsert and endInsert, closed also when an exception passes: the image file
    // as a new graphic named name (path when name is empty); "Failed to load image from file:
    // %0" and the errors of Graphic::newFromBitmap pass.
    kelm::GuardedPtr<GraphicSource> addGraphicFromFile(const kelm::String& path, const kelm::String& name) override;
    // Makes a temporary graphic part of the setup (undo step "Add Graphic"), in an insert
    // bracket as above; the model keeps the graphic in the new source. The errors of
    // Graphic::newFromTemporary pass, and the graphic is dropped then.
    kelm::GuardedPtr<GraphicSource> addTemporaryGraphic(std::unique_ptr<Graphic> graphic);
    // A copy of the source's graphic rendered with the settings, named after the source's
    // file with "-<width>x<height>" (and "-1", "-2" ... while the name is taken), remembering
    // its source file and the settings in a TID_TEMPLATE_FILE child; one undo step "Add
    // Rescaled Graphic". kelm::Exception "Invalid bitmap passed to Graphic::newFromBitmap"
    // when the source has no picture; nothing is added then.
    kelm::GuardedPtr<GraphicSource> addRescaledGraphic(const GraphicResizeSettings& settings,
                                                        const kelm::GuardedPtr<GraphicSource>& source);
    // The name addRescaledGraphic gives a copy of size width x height of the file name.
    kelm::String rescaledName(const kelm::String& fileName, int width, int height) const;
    // Drops every source made so far.
    void clearSourceCache();

    // ---- GraphicSourceModel ----
    kelm::String nameAt(int row) const override;
    wxBitmap thumbnailAt(int row, const wxSize& size) const override;
    kelm::GuardedPtr<GraphicSource> sourceAt(int row) const override;
    // The cached file source of an attached TID_BITMAP item of this setup, made (loading its
    // graphic) on the first request; null for any other item.
    kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const override;
    bool isInputRow(int row) const override;
    GraphicModel& graphicModel() const override;

    // ---- kelm::Model: role 5, 6 and 17 are the source's texts ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;

    // ---- SetupGraphicModel ----
    void clearGraphics() override { clearSourceCache(); }

    // ---- SetupNodeListener: keeps the sources in step with their items ----
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void onItemsChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);
    GraphicSourceFile& keep(std::unique_ptr<GraphicSourceFile> source) const;

    Setup& m_setup;
    TidModel m_items;
    // By item; each source holds its item, so the key stays valid while the entry lives.
    mutable std::map<const SetupItem*, std::unique_ptr<GraphicSourceFile>> m_sources;
};

// The graphic model's rows, then the channels of the setup's graphic selectors.
class GraphicInputModel final : public GraphicSourceModel, public SetupGraphicInputModel
{
public:
    // selectorChannels may be null (a setup without channels): then only bitmaps are listed.
    GraphicInputModel(GraphicModel& graphicModel, kelm::RefCountedGuardedPtr<ChannelFilterModel> selectorChannels);
    ~GraphicInputModel() override;
    GraphicInputModel(const GraphicInputModel&) = delete;
    GraphicInputModel& operator=(const GraphicInputModel&) = delete;

    // A bitmap row's TID_BITMAP item, a selector row's channel item (of the channel's primary
    // channel); null out of range or when the channel is gone.
    kelm::RCPtr<SetupItem> itemAt(int row) const;

    // ---- GraphicSourceModel ----
    kelm::String nameAt(int row) const override;
    wxBitmap thumbnailAt(int row, const wxSize& size) const override;
    kelm::GuardedPtr<GraphicSource> sourceAt(int row) const override;
    // TID_BITMAP items through the graphic model; an attached TID_OUTPUT item gets its cached
    // input source, made on the first request; null for anything else.
    kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const override;
    bool isInputRow(int row) const override;
    GraphicModel& graphicModel() const override { return m_graphics; }

    // ---- kelm::Model ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    int flags(const kelm::ModelIndex& index) const override;

private:
    int bitmapRows() const;
    void onSelectorsChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);
    void onGraphicsChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);

    GraphicModel& m_graphics;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_selectors;
    mutable std::map<const SetupItem*, std::unique_ptr<GraphicSourceInput>> m_sources;
};

// The single column of a graphic list: the source's texts of roles 5, 6 and 17.
class GraphicListModelTraits : public kelm::ModelTraits<kelm::GuardedPtr<GraphicSource>>
{
public:
    GraphicListModelTraits();
};

// Sources appended one by one, for the graphic choice dialog; rows read null once their
// source is gone.
class GraphicListModel final : public GraphicSourceModel
{
public:
    explicit GraphicListModel(GraphicModel& graphicModel);
    ~GraphicListModel() override;
    GraphicListModel(const GraphicListModel&) = delete;
    GraphicListModel& operator=(const GraphicListModel&) = delete;

    // Appends at the end: rows-inserted for the new row, then a reset.
    void appendSource(const kelm::GuardedPtr<GraphicSource>& source);

    // ---- GraphicSourceModel ----
    // The source's fullName.
    kelm::String nameAt(int row) const override;
    wxBitmap thumbnailAt(int row, const wxSize& size) const override;
    kelm::GuardedPtr<GraphicSource> sourceAt(int row) const override;
    // The first stored source whose item is the item.
    kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const override;
    bool isInputRow(int row) const override;
    GraphicModel& graphicModel() const override { return m_graphics; }

    // ---- kelm::Model ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;

private:
    using Store = kelm::DequeModel<kelm::GuardedPtr<GraphicSource>, GraphicListModelTraits>;

    void onStoreChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);
    void onGraphicsChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);

    GraphicModel& m_graphics;
    Store m_store;
};

// The concrete graphic models of a setup; null while the setup has none of that kind.
GraphicModel* graphicModelOf(const Setup& setup);
GraphicInputModel* graphicInputModelOf(const Setup& setup);

// Registers GraphicModel and GraphicInputModel as the graphic companions every new setup
// makes.
void installGraphicModelCompanions();
