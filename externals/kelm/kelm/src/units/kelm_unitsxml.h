// The units XML text: user quantities and units as an ECU definition carries them.
//
//   <units>
//     <quantity id="speed" name="Speed" [override="1", read only]>
//       <description><![CDATA[...]]></description>         only when not empty
//       <attributes><item><key>k</key><value>v</value></item>...</attributes>   when not empty
//       <unit id="speed:mph" name="Miles / Hour" unit="mph" m="0.621371" c="0"
//             rel_m="..." rel_c="..." rel="km/h">            rel_m, rel_c, rel: relative units
//         <description/> <attributes/> <aliases><item>MPH</item>...</aliases>   when not empty
//       </unit>
//     </quantity>
//   </units>
//
// The four factors are written as the shortest text that reads back as the same double, so
// a written model reads back bit for bit; reading takes any text the archive reads as a
// double. Older names still read, never written: "long_name" and "display_unit" (a "name"
// or "unit" beside them wins), "user_src" (wins over "rel"). Every unit read is a user unit;
// a quantity's override flag is read only.
#pragma once

#include "base/kelm_string.h"
#include "units/kelm_units.h"

namespace kelm {
class Archive;
}

namespace kelm::units {

// The whole model under the root "units", with the XML archive's layout settings.
String toXml(const UnitsModel& model);

// Appends the quantities of the text's "units" element (none when it is absent). Warnings
// (a quantity with an empty "id" is skipped) go to the log. Unparsable XML and unreadable
// numbers throw the archive's exceptions; a relative unit that names another quantity
// throws Exception "relative unit quanitity does not match unit ID". Quantities and units
// appended before an error stay.
void fromXml(UnitsModel& model, const String& text);

// The quantities as the children of the archive's current element: written from the model,
// or read and appended to it (warnings through the archive's warning).
void serializeUnits(Archive& archive, UnitsModel& model);

} // namespace kelm::units
