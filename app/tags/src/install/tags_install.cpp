/*
 * Registers two functions as callbacks, so the filter traits and the picker can reach this area
 * without including it.
 */
#include "install/tags_install.h"

#include "editors/tags_definitionsdialog.h"
#include "filter/tags_filtercount.h"

#include "screens/setup_tagfilter.h"

#include "gui/choosers/kelm_gui_wx_gridpicker.h"

namespace tags {

void installTagsArea()
{
    TagFilterItemTraits::setCountDrawer(&drawTagFilterCell);
    kelm::gui::wx::TagPicker::setDialogRunner(&runTagsDefinitionsDialog);
}

} // namespace tags
