// The gauge property tables as they were listed when the listing was taken
// (test_gaugepropertytables.cpp), keyed by test and case.
#pragma once

#include <map>
#include <string>

namespace gaugetest {

inline const std::map<std::string, std::string>& gaugePropertyTables()
{
    static const std::map<std::string, std::string> tables{
        {"EveryKindOnAPageWithAMenuChannel: descriptors",
         R"table(gauge/AnimationGauge/enablePreview | Enable Preview | Enable preview to play the animation.  This option is not stored in the display setup. | 2 | preview:Preview
gauge/Arc/autoSize | Auto-size | Compute the centre and the radii from the gauge size, keeping the thickness | 0 | arc:Arc
gauge/Arc/centreX | X Centre | Centre of the arc, in pixels from the left edge of the gauge | 0 | arc:Arc
gauge/Arc/centreY | Y Centre | Centre of the arc, in pixels from the top edge of the gauge | 0 | arc:Arc
gauge/Arc/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/innerRadius | Inner Radius | Radius of the inner edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/outerRadius | Outer Radius | Radius of the outer edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/startAngle | Start Degrees | Angle of the start value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/thickness | Thickness | Width of the arc's ring, in pixels; the outer radius stays | 0 | arc:Arc
gauge/FileExplorerGauge/buttonContext | Context Button | Input that opens the actions of the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonDown | Down Button | Input that moves the selection down | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonOk | OK Button | Input that opens the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonRepeatDelay | Repeat Interval [ms] | Auto-repeat interval for button inputs, set to zero for no auto-repeat. | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonUp | Up Button | Input that moves the selection up | 0 | buttons:Buttons
gauge/FileExplorerGauge/caption | Caption | Text above the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/lineSpacing | Line Spacing | Pixels between two lines of the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalFont | Font | Font of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalTextColour | Text Color | Colour of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFill | Selected Fill | Colour of the band behind the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFont | Selected Font | Font of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedTextColour | Selected Text Color | Colour of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/unsupportedTextColour | Unsupported Text Color | Colour of lines the display cannot open | 0 | appearance:Appearance
gauge/FileExplorerGauge/videoSeekInterval | Video Seek Interval [s] | Seconds one seek step moves in a video | 0 | buttons:Buttons
gauge/FileExplorerGauge/videoSeekOffset | Video Seek Offset | Input that seeks forward or back while a video plays | 0 | buttons:Buttons
gauge/Graph/colour/1 | Colour | Colour of this trace | 0 | line_0_:Line 1
gauge/Graph/input/1 | Input | The channel this trace shows | 0 | line_0_:Line 1
gauge/Graph/inputFilter/1 | Input Filter | Filters applied to this trace's input | 0 | line_0_:Line 1
gauge/Graph/lineCount | Line Count | Number of traces in the graph | 0 | data:Data
gauge/Graph/maximum/1 | Maximum | The value at the top of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/minimum/1 | Minimum | The value at the bottom of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/timeBase | Time Base | Seconds of history shown across the graph | 0 | data:Data
gauge/Limiter/circularLights | Circular Lights | Draw round lights instead of square ones | 0 | appearance:Appearance
gauge/Limiter/end | End | Threshold of the last light; the increment follows it | 0 | data:Data
gauge/Limiter/increment | Increment | Step from one light's threshold to the next | 0 | data:Data
gauge/Limiter/ledRules |  | The rules that drive the lights | 0 | data:Data
gauge/Limiter/lightCount | Light Count | The number of lights to draw. | 0 | data:Data
gauge/Limiter/limiterBreakpoints | Breakpoints Info | The value at which each light comes on | 0 | data:Data
gauge/Limiter/priorityGroupCycleTime | Priority Group Cycle Time [ms] | Time each priority group of rules is shown before the next, in milliseconds | 0 | data:Data
gauge/Limiter/start | Start | Threshold of the first light | 0 | data:Data
gauge/Menu/eventDown | Down | The menu control channel's event that moves the selection down | 0 | events:Events
gauge/Menu/eventSelect | Select | The menu control channel's event that opens the selected item's page | 0 | events:Events
gauge/Menu/eventUp | Up | The menu control channel's event that moves the selection up | 0 | events:Events
gauge/Menu/items |  | The menu's lines and the page each one opens | 0 | items:Items
gauge/Menu/lineSpacing | Line Spacing | Pixels between two menu lines | 0 | appearance:Appearance
gauge/Menu/selectedColour | Selected | Colour of the selected menu line and of its marker | 0 | appearance:Appearance
gauge/Needle/autoSize | Auto-size | Compute the centre and the needle length from the gauge size | 0 | needle:Needle
gauge/Needle/baseWidth | Base Width | Half the width of the needle at its base, in pixels | 0 | needle:Needle
gauge/Needle/centreOffset | Centre Offset | Distance from the centre at which the needle starts, in pixels | 0 | needle:Needle
gauge/Needle/centreX | X Centre | Centre of rotation, in pixels from the left edge of the gauge | 0 | needle:Needle
gauge/Needle/centreY | Y Centre | Centre of rotation, in pixels from the top edge of the gauge | 0 | needle:Needle
gauge/Needle/drawCentre | Draw Centre | Draw a filled circle over the centre of rotation | 0 | needle:Needle
gauge/Needle/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | needle:Needle
gauge/Needle/needleLength | Needle Length | Distance from the centre to the tip of the needle, in pixels | 0 | needle:Needle
gauge/Needle/startAngle | Start Degrees | Start angle of the needle, in degrees. | 0 | needle:Needle
gauge/Shape/borderThickness | Thickness | Width of the outline: thin is 1 pixel, thick 3 pixels | 0 | appearance:Appearance
gauge/Shape/shape | Shape | The shape drawn: rectangle, ellipse, rounded rectangle or marker | 0 | appearance:Appearance
gauge/TextMessage/boldFont | Font | Font of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/boldTextColour | Color | Colour of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/newestInBold | Newest in Bold | Show the newest message in the bold font | 0 | appearance:Appearance
gauge/TextMessage/newestOnTop | Newest on Top | List the newest message first | 0 | appearance:Appearance
gauge/TextMessage/normalFont | Font | Font of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/normalTextColour | Color | Colour of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/urgentOnly | Urgent Only | Show urgent messages only | 0 | appearance:Appearance
gauge/Warning/borderless | Borderless | Draw the frame in the fill colour, so that the warning shows one colour | 0 | appearance:Appearance
gauge/Warning/direct | Color from input value | The input value is the colour; no border is drawn in this mode | 0 | appearance:Appearance
gauge/Warning/flash | Flash | Flash the warning while it is active; not supported in the "Color from input value" mode | 0 | appearance:Appearance
gauge/angleDegrees | Angle [degrees] | Rotation in degrees | 0 | appearance:Appearance
gauge/animationFile | Animation File | The animated image shown | 0 | appearance:Appearance
gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/backgroundImage | Background Image | Image drawn behind the gauge | 0 | appearance:Appearance
gauge/barTachoRectangular | Rectangular Tacho | Lay the tacho's bars out along a rectangle | 0 | appearance:Appearance
gauge/bit/boxHeight | Box Height | Height of the box of each bit | 0 | appearance:Appearance
gauge/bit/boxWidth | Box Width | Width of the box of each bit | 0 | appearance:Appearance
gauge/bit/direction | Direction | Where bit item 0 sits and which way the others follow | 0 | appearance:Appearance
gauge/bit/items | Items | The bit of the input each box shows | 0 | items:Items
gauge/bit/spacing | Spacing | Gap in pixels between neighbouring bits | 0 | appearance:Appearance
gauge/bit/styleCircles | Circle Style | Draw each bit as a circle instead of a box | 0 | appearance:Appearance
gauge/bitCount | Bit Count | Number of bits shown | 0 | parameters:Parameters
gauge/borderColour | Border | Colour of the border | 0 | appearance:Appearance
gauge/cameraCropBottom | Crop Bottom | Pixels cut from the bottom of the camera image | 0 | appearance:Appearance
gauge/cameraCropLeft | Crop Left | Pixels cut from the left of the camera image | 0 | appearance:Appearance
gauge/cameraCropRight | Crop Right | Pixels cut from the right of the camera image | 0 | appearance:Appearance
gauge/cameraCropTop | Crop Top | Pixels cut from the top of the camera image | 0 | appearance:Appearance
gauge/cameraDisplayMode | Display Mode | How the camera image fills the gauge | 0 | appearance:Appearance
gauge/cameraMirror | Mirror Image from Camera | Mirror the image from the camera | 0 | appearance:Appearance
gauge/caption | Caption | The text shown | 0 | design:Design
gauge/colourMap | Colour Map | Colours chosen by the input value | 0 | appearance:Appearance
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/cornerRadius | Corner Radius | Radius of rounded corners, in pixels | 0 | appearance:Appearance
gauge/cursorPixelSize | Size | Size of the cursor in pixels | 0 | cursor:Cursor
gauge/cursorShape | Shape | Shape of the cursor | 0 | cursor:Cursor
gauge/cursorThickness | Thickness | Line thickness of the cursor | 0 | cursor:Cursor
gauge/displayName | Display Name | A label of your own for the gauge in the designer | 0 | design:Design
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillBarFromCenterHorizontal | Fill From Centre | Fill the bar from its horizontal centre | 0 | appearance:Appearance
gauge/fillBarFromCenterVertical | Fill From Centre | Fill the bar from its vertical centre | 0 | appearance:Appearance
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/flashAllEnabled | Flash All Enabled | Flash every bar above a value | 0 | flash:Flash
gauge/flashAllStart | Flash All Start | Input value from which every bar flashes | 0 | flash:Flash
gauge/flashRate | Flash Rate | How fast the bars flash | 0 | flash:Flash
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/gradientDirection | Direction | Direction in which the gradient runs | 0 | gradient:Gradient
gauge/gradientEndColour | End Colour | Colour at the end of the gradient | 0 | gradient:Gradient
gauge/gradientFillEnable | Enable Gradient | Fill with a gradient instead of one colour | 0 | gradient:Gradient
gauge/gradientStartColour | Start Colour | Colour at the start of the gradient | 0 | gradient:Gradient
gauge/graphicInput | Graphic/Input | The graphic shown, or the input that selects it | 0 | design:Design
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputFilterX | Input Filter X | Filters applied to the X input | 2 | design:Design
gauge/inputFilterY | Input Filter Y | Filters applied to the Y input | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueX | Input Value X | An X value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueY | Input Value Y | A Y value shown in the designer in place of the live input | 2 | design:Design
gauge/inputX | Input X | The channel that moves the cross-hair horizontally | 0 | design:Design
gauge/inputY | Input Y | The channel that moves the cross-hair vertically | 0 | design:Design
gauge/labelColour | Label Colour | Colour of the scale labels | 0 | appearance:Appearance
gauge/labelDivisor | Label Divisor | Scale labels show the value divided by this number | 0 | data:Data
gauge/labelFont | Label Font | Font of the scale labels | 0 | appearance:Appearance
gauge/labelFrequency | Label Frequency | Number of segments between scale labels | 0 | data:Data
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/lowerLimitColour | Lower Limit Colour | Colour of the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnabled | Lower Limit Enabled | Colour the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnd | Lower Limit End | Input value where the lower limit ends | 0 | lower_limit:Lower Limit
gauge/lowerLimitFlash | Lower Limit Flash | Flash the bars below the lower limit | 0 | flash:Flash
gauge/maximumValueX | Maximum X | X input value at the right edge | 0 | data:Data
gauge/maximumValueY | Maximum Y | Y input value at the top edge | 0 | data:Data
gauge/minimumValueX | Minimum X | X input value at the left edge | 0 | data:Data
gauge/minimumValueY | Minimum Y | Y input value at the bottom edge | 0 | data:Data
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/offColour | Off | Colour of a bit that is clear | 0 | appearance:Appearance
gauge/onColour | On | Colour of a bit that is set | 0 | appearance:Appearance
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/singleLineMode | Single Line Mode | Draw the bar as a single line at the value | 0 | appearance:Appearance
gauge/smoothEdges | Smooth Edges | Draw the segments as joined polygons | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/squareMode | Square Mode | Draw square segments | 0 | appearance:Appearance
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textDirection | Direction | Direction in which the text runs | 0 | appearance:Appearance
gauge/textHistoryLineCount | Line Count | Number of lines of history shown | 0 | data:Data
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/transparent | Transparent | Leave out the transparent colour of the background image | 0 | appearance:Appearance
gauge/transparentColour | Transparent | Colour of the background image that is not drawn | 0 | appearance:Appearance
gauge/upperLimitColour | Upper Limit Colour | Colour of the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitEnabled | Upper Limit Enabled | Colour the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitFlash | Upper Limit Flash | Flash the bars above the upper limit | 0 | flash:Flash
gauge/upperLimitStart | Upper Limit Start | Input value where the upper limit starts | 0 | upper_limit:Upper Limit
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 1",
         R"table(gauge/name = VTBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 11",
         R"table(gauge/name = Bar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 40 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 10 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Square Block EWD----U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 2",
         R"table(gauge/name = HTBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 2 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FFFF00 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 12pt EW-S---U-
gauge/TextMessage/normalTextColour = #C0C0C0 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 12pt EW-S---U-
gauge/TextMessage/boldTextColour = #C0C0C0 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 10 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 20 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 3",
         R"table(gauge/name = VSBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/onColour = #FDB813 EW-S---U-
gauge/offColour = #161D1F EW-S---U-
gauge/bitCount = 8 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 4",
         R"table(gauge/name = HSBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 10 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 12pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 12pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 20 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 10 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 5",
         R"table(gauge/name = BarTacho1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Right EW-S---U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 7",
         R"table(gauge/name = Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Text EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 90 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 5 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 20 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
L4: v >= 15
L5: v >= 20
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 1",
         R"table(gauge/name = VTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 18 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 11",
         R"table(gauge/name = Bar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 52 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 36 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #000000 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 0 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 74 EW-S---U-
gauge/top = 14 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #FF3333 EW-S---U-
gauge/fillColour = #FF3333 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 114 EW-S---U-
gauge/top = 74 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/fillColour = #33FF33 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Plus EW-S---U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 2",
         R"table(gauge/name = HTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 33 EW-S---U-
gauge/top = 48 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 17 EW-S---U-
gauge/top = 8 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 3 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FF0000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 70 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 20 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 73 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 2 EW-S---U-
gauge/top = 12 EW-S---U-
gauge/onColour = #33DD33 EW-S---U-
gauge/offColour = #33DD33 EW-S---U-
gauge/bitCount = 3 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 108 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #6680FF EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 20 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 71 EW-S---U-
gauge/top = 148 EW-S---U-
gauge/height = 3 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 5",
         R"table(gauge/name = BarTacho E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 92 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 56 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 7",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 11 EW-S---U-
gauge/top = 81 EW-S---U-
gauge/height = 17 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 3 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 10 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 added with defaults 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 0 1",
         R"table(gauge/name = VTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 18 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 1 2",
         R"table(gauge/name = HTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 33 EW-S---U-
gauge/top = 48 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 10 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 74 EW-S---U-
gauge/top = 14 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #FF3333 EW-S---U-
gauge/fillColour = #FF3333 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 11 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 12 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 114 EW-S---U-
gauge/top = 74 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/fillColour = #33FF33 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 13 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Plus EW-S---U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 14 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 17 EW-S---U-
gauge/top = 8 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 3 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 15 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FF0000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 16 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 17 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 70 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 30 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 18 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 19 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 2 3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 73 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 20 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 21 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 2 EW-S---U-
gauge/top = 12 EW-S---U-
gauge/onColour = #33DD33 EW-S---U-
gauge/offColour = #33DD33 EW-S---U-
gauge/bitCount = 3 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 22 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #6680FF EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 23 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 30 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 24 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 71 EW-S---U-
gauge/top = 148 EW-S---U-
gauge/height = 3 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 25 1",
         R"table(gauge/name = VTBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 26 2",
         R"table(gauge/name = HTBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 27 3",
         R"table(gauge/name = VSBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 28 4",
         R"table(gauge/name = HSBar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 10 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 29 5",
         R"table(gauge/name = BarTacho1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 3 4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 108 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 30 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Right EW-S---U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 31 7",
         R"table(gauge/name = Text: Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Text EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 32 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 90 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 5 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 20 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
L4: v >= 15
L5: v >= 20
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 33 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 34 11",
         R"table(gauge/name = Bar1 E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 40 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 35 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 10 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 36 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 37 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 38 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Square Block EWD----U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 39 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 2 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 4 5",
         R"table(gauge/name = BarTacho E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 92 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 56 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 40 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FFFF00 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 41 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 12pt EW-S---U-
gauge/TextMessage/normalTextColour = #C0C0C0 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 12pt EW-S---U-
gauge/TextMessage/boldTextColour = #C0C0C0 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 42 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 10 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 30 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 43 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 12pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 44 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 45 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 70 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 46 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 40 EW-S---U-
gauge/onColour = #FDB813 EW-S---U-
gauge/offColour = #161D1F EW-S---U-
gauge/bitCount = 8 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 47 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 110 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 12pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 12pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 48 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 30 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 49 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 10 EW-S---U-
gauge/top = 130 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 5 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 6 7",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 7 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 11 EW-S---U-
gauge/top = 81 EW-S---U-
gauge/height = 17 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 3 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 10 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 8 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnAPageWithAMenuChannel: page 3 reopened 9 11",
         R"table(gauge/name = Bar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 52 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 36 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #000000 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 0 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindWithoutAMenuChannel: descriptors",
         R"table(gauge/AnimationGauge/enablePreview | Enable Preview | Enable preview to play the animation.  This option is not stored in the display setup. | 2 | preview:Preview
gauge/Arc/autoSize | Auto-size | Compute the centre and the radii from the gauge size, keeping the thickness | 0 | arc:Arc
gauge/Arc/centreX | X Centre | Centre of the arc, in pixels from the left edge of the gauge | 0 | arc:Arc
gauge/Arc/centreY | Y Centre | Centre of the arc, in pixels from the top edge of the gauge | 0 | arc:Arc
gauge/Arc/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/innerRadius | Inner Radius | Radius of the inner edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/outerRadius | Outer Radius | Radius of the outer edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/startAngle | Start Degrees | Angle of the start value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/thickness | Thickness | Width of the arc's ring, in pixels; the outer radius stays | 0 | arc:Arc
gauge/FileExplorerGauge/buttonContext | Context Button | Input that opens the actions of the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonDown | Down Button | Input that moves the selection down | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonOk | OK Button | Input that opens the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonRepeatDelay | Repeat Interval [ms] | Auto-repeat interval for button inputs, set to zero for no auto-repeat. | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonUp | Up Button | Input that moves the selection up | 0 | buttons:Buttons
gauge/FileExplorerGauge/caption | Caption | Text above the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/lineSpacing | Line Spacing | Pixels between two lines of the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalFont | Font | Font of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalTextColour | Text Color | Colour of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFill | Selected Fill | Colour of the band behind the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFont | Selected Font | Font of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedTextColour | Selected Text Color | Colour of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/unsupportedTextColour | Unsupported Text Color | Colour of lines the display cannot open | 0 | appearance:Appearance
gauge/FileExplorerGauge/videoSeekInterval | Video Seek Interval [s] | Seconds one seek step moves in a video | 0 | buttons:Buttons
gauge/FileExplorerGauge/videoSeekOffset | Video Seek Offset | Input that seeks forward or back while a video plays | 0 | buttons:Buttons
gauge/Graph/colour/1 | Colour | Colour of this trace | 0 | line_0_:Line 1
gauge/Graph/input/1 | Input | The channel this trace shows | 0 | line_0_:Line 1
gauge/Graph/inputFilter/1 | Input Filter | Filters applied to this trace's input | 0 | line_0_:Line 1
gauge/Graph/lineCount | Line Count | Number of traces in the graph | 0 | data:Data
gauge/Graph/maximum/1 | Maximum | The value at the top of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/minimum/1 | Minimum | The value at the bottom of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/timeBase | Time Base | Seconds of history shown across the graph | 0 | data:Data
gauge/Limiter/circularLights | Circular Lights | Draw round lights instead of square ones | 0 | appearance:Appearance
gauge/Limiter/end | End | Threshold of the last light; the increment follows it | 0 | data:Data
gauge/Limiter/increment | Increment | Step from one light's threshold to the next | 0 | data:Data
gauge/Limiter/ledRules |  | The rules that drive the lights | 0 | data:Data
gauge/Limiter/lightCount | Light Count | The number of lights to draw. | 0 | data:Data
gauge/Limiter/limiterBreakpoints | Breakpoints Info | The value at which each light comes on | 0 | data:Data
gauge/Limiter/priorityGroupCycleTime | Priority Group Cycle Time [ms] | Time each priority group of rules is shown before the next, in milliseconds | 0 | data:Data
gauge/Limiter/start | Start | Threshold of the first light | 0 | data:Data
gauge/Menu/items |  | The menu's lines and the page each one opens | 0 | items:Items
gauge/Menu/lineSpacing | Line Spacing | Pixels between two menu lines | 0 | appearance:Appearance
gauge/Menu/selectedColour | Selected | Colour of the selected menu line and of its marker | 0 | appearance:Appearance
gauge/Needle/autoSize | Auto-size | Compute the centre and the needle length from the gauge size | 0 | needle:Needle
gauge/Needle/baseWidth | Base Width | Half the width of the needle at its base, in pixels | 0 | needle:Needle
gauge/Needle/centreOffset | Centre Offset | Distance from the centre at which the needle starts, in pixels | 0 | needle:Needle
gauge/Needle/centreX | X Centre | Centre of rotation, in pixels from the left edge of the gauge | 0 | needle:Needle
gauge/Needle/centreY | Y Centre | Centre of rotation, in pixels from the top edge of the gauge | 0 | needle:Needle
gauge/Needle/drawCentre | Draw Centre | Draw a filled circle over the centre of rotation | 0 | needle:Needle
gauge/Needle/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | needle:Needle
gauge/Needle/needleLength | Needle Length | Distance from the centre to the tip of the needle, in pixels | 0 | needle:Needle
gauge/Needle/startAngle | Start Degrees | Start angle of the needle, in degrees. | 0 | needle:Needle
gauge/Shape/borderThickness | Thickness | Width of the outline: thin is 1 pixel, thick 3 pixels | 0 | appearance:Appearance
gauge/Shape/shape | Shape | The shape drawn: rectangle, ellipse, rounded rectangle or marker | 0 | appearance:Appearance
gauge/TextMessage/boldFont | Font | Font of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/boldTextColour | Color | Colour of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/newestInBold | Newest in Bold | Show the newest message in the bold font | 0 | appearance:Appearance
gauge/TextMessage/newestOnTop | Newest on Top | List the newest message first | 0 | appearance:Appearance
gauge/TextMessage/normalFont | Font | Font of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/normalTextColour | Color | Colour of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/urgentOnly | Urgent Only | Show urgent messages only | 0 | appearance:Appearance
gauge/Warning/borderless | Borderless | Draw the frame in the fill colour, so that the warning shows one colour | 0 | appearance:Appearance
gauge/Warning/direct | Color from input value | The input value is the colour; no border is drawn in this mode | 0 | appearance:Appearance
gauge/Warning/flash | Flash | Flash the warning while it is active; not supported in the "Color from input value" mode | 0 | appearance:Appearance
gauge/angleDegrees | Angle [degrees] | Rotation in degrees | 0 | appearance:Appearance
gauge/animationFile | Animation File | The animated image shown | 0 | appearance:Appearance
gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/backgroundImage | Background Image | Image drawn behind the gauge | 0 | appearance:Appearance
gauge/barTachoRectangular | Rectangular Tacho | Lay the tacho's bars out along a rectangle | 0 | appearance:Appearance
gauge/bit/boxHeight | Box Height | Height of the box of each bit | 0 | appearance:Appearance
gauge/bit/boxWidth | Box Width | Width of the box of each bit | 0 | appearance:Appearance
gauge/bit/direction | Direction | Where bit item 0 sits and which way the others follow | 0 | appearance:Appearance
gauge/bit/items | Items | The bit of the input each box shows | 0 | items:Items
gauge/bit/spacing | Spacing | Gap in pixels between neighbouring bits | 0 | appearance:Appearance
gauge/bit/styleCircles | Circle Style | Draw each bit as a circle instead of a box | 0 | appearance:Appearance
gauge/bitCount | Bit Count | Number of bits shown | 0 | parameters:Parameters
gauge/borderColour | Border | Colour of the border | 0 | appearance:Appearance
gauge/cameraCropBottom | Crop Bottom | Pixels cut from the bottom of the camera image | 0 | appearance:Appearance
gauge/cameraCropLeft | Crop Left | Pixels cut from the left of the camera image | 0 | appearance:Appearance
gauge/cameraCropRight | Crop Right | Pixels cut from the right of the camera image | 0 | appearance:Appearance
gauge/cameraCropTop | Crop Top | Pixels cut from the top of the camera image | 0 | appearance:Appearance
gauge/cameraDisplayMode | Display Mode | How the camera image fills the gauge | 0 | appearance:Appearance
gauge/cameraMirror | Mirror Image from Camera | Mirror the image from the camera | 0 | appearance:Appearance
gauge/caption | Caption | The text shown | 0 | design:Design
gauge/colourMap | Colour Map | Colours chosen by the input value | 0 | appearance:Appearance
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/cornerRadius | Corner Radius | Radius of rounded corners, in pixels | 0 | appearance:Appearance
gauge/cursorPixelSize | Size | Size of the cursor in pixels | 0 | cursor:Cursor
gauge/cursorShape | Shape | Shape of the cursor | 0 | cursor:Cursor
gauge/cursorThickness | Thickness | Line thickness of the cursor | 0 | cursor:Cursor
gauge/displayName | Display Name | A label of your own for the gauge in the designer | 0 | design:Design
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillBarFromCenterHorizontal | Fill From Centre | Fill the bar from its horizontal centre | 0 | appearance:Appearance
gauge/fillBarFromCenterVertical | Fill From Centre | Fill the bar from its vertical centre | 0 | appearance:Appearance
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/flashAllEnabled | Flash All Enabled | Flash every bar above a value | 0 | flash:Flash
gauge/flashAllStart | Flash All Start | Input value from which every bar flashes | 0 | flash:Flash
gauge/flashRate | Flash Rate | How fast the bars flash | 0 | flash:Flash
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/gradientDirection | Direction | Direction in which the gradient runs | 0 | gradient:Gradient
gauge/gradientEndColour | End Colour | Colour at the end of the gradient | 0 | gradient:Gradient
gauge/gradientFillEnable | Enable Gradient | Fill with a gradient instead of one colour | 0 | gradient:Gradient
gauge/gradientStartColour | Start Colour | Colour at the start of the gradient | 0 | gradient:Gradient
gauge/graphicInput | Graphic/Input | The graphic shown, or the input that selects it | 0 | design:Design
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputFilterX | Input Filter X | Filters applied to the X input | 2 | design:Design
gauge/inputFilterY | Input Filter Y | Filters applied to the Y input | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueX | Input Value X | An X value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueY | Input Value Y | A Y value shown in the designer in place of the live input | 2 | design:Design
gauge/inputX | Input X | The channel that moves the cross-hair horizontally | 0 | design:Design
gauge/inputY | Input Y | The channel that moves the cross-hair vertically | 0 | design:Design
gauge/labelColour | Label Colour | Colour of the scale labels | 0 | appearance:Appearance
gauge/labelDivisor | Label Divisor | Scale labels show the value divided by this number | 0 | data:Data
gauge/labelFont | Label Font | Font of the scale labels | 0 | appearance:Appearance
gauge/labelFrequency | Label Frequency | Number of segments between scale labels | 0 | data:Data
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/lowerLimitColour | Lower Limit Colour | Colour of the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnabled | Lower Limit Enabled | Colour the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnd | Lower Limit End | Input value where the lower limit ends | 0 | lower_limit:Lower Limit
gauge/lowerLimitFlash | Lower Limit Flash | Flash the bars below the lower limit | 0 | flash:Flash
gauge/maximumValueX | Maximum X | X input value at the right edge | 0 | data:Data
gauge/maximumValueY | Maximum Y | Y input value at the top edge | 0 | data:Data
gauge/minimumValueX | Minimum X | X input value at the left edge | 0 | data:Data
gauge/minimumValueY | Minimum Y | Y input value at the bottom edge | 0 | data:Data
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/offColour | Off | Colour of a bit that is clear | 0 | appearance:Appearance
gauge/onColour | On | Colour of a bit that is set | 0 | appearance:Appearance
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/singleLineMode | Single Line Mode | Draw the bar as a single line at the value | 0 | appearance:Appearance
gauge/smoothEdges | Smooth Edges | Draw the segments as joined polygons | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/squareMode | Square Mode | Draw square segments | 0 | appearance:Appearance
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textDirection | Direction | Direction in which the text runs | 0 | appearance:Appearance
gauge/textHistoryLineCount | Line Count | Number of lines of history shown | 0 | data:Data
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/transparent | Transparent | Leave out the transparent colour of the background image | 0 | appearance:Appearance
gauge/transparentColour | Transparent | Colour of the background image that is not drawn | 0 | appearance:Appearance
gauge/upperLimitColour | Upper Limit Colour | Colour of the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitEnabled | Upper Limit Enabled | Colour the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitFlash | Upper Limit Flash | Flash the bars above the upper limit | 0 | flash:Flash
gauge/upperLimitStart | Upper Limit Start | Input value where the upper limit starts | 0 | upper_limit:Upper Limit
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 1",
         R"table(gauge/name = VTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 18 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 11",
         R"table(gauge/name = Bar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 52 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 36 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #000000 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 0 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 74 EW-S---U-
gauge/top = 14 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #FF3333 EW-S---U-
gauge/fillColour = #FF3333 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 114 EW-S---U-
gauge/top = 74 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/fillColour = #33FF33 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Plus EW-S---U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 2",
         R"table(gauge/name = HTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 33 EW-S---U-
gauge/top = 48 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 17 EW-S---U-
gauge/top = 8 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 3 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FF0000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 70 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 20 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 73 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 2 EW-S---U-
gauge/top = 12 EW-S---U-
gauge/onColour = #33DD33 EW-S---U-
gauge/offColour = #33DD33 EW-S---U-
gauge/bitCount = 3 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 108 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #6680FF EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 20 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 71 EW-S---U-
gauge/top = 148 EW-S---U-
gauge/height = 3 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 5",
         R"table(gauge/name = BarTacho E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 92 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 56 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 7",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 11 EW-S---U-
gauge/top = 81 EW-S---U-
gauge/height = 17 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 3 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 10 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindWithoutAMenuChannel: no menu channel added with defaults 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnTheStartPage: descriptors",
         R"table(gauge/AnimationGauge/enablePreview | Enable Preview | Enable preview to play the animation.  This option is not stored in the display setup. | 2 | preview:Preview
gauge/Arc/autoSize | Auto-size | Compute the centre and the radii from the gauge size, keeping the thickness | 0 | arc:Arc
gauge/Arc/centreX | X Centre | Centre of the arc, in pixels from the left edge of the gauge | 0 | arc:Arc
gauge/Arc/centreY | Y Centre | Centre of the arc, in pixels from the top edge of the gauge | 0 | arc:Arc
gauge/Arc/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/innerRadius | Inner Radius | Radius of the inner edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/outerRadius | Outer Radius | Radius of the outer edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/startAngle | Start Degrees | Angle of the start value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/thickness | Thickness | Width of the arc's ring, in pixels; the outer radius stays | 0 | arc:Arc
gauge/FileExplorerGauge/buttonContext | Context Button | Input that opens the actions of the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonDown | Down Button | Input that moves the selection down | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonOk | OK Button | Input that opens the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonRepeatDelay | Repeat Interval [ms] | Auto-repeat interval for button inputs, set to zero for no auto-repeat. | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonUp | Up Button | Input that moves the selection up | 0 | buttons:Buttons
gauge/FileExplorerGauge/caption | Caption | Text above the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/lineSpacing | Line Spacing | Pixels between two lines of the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalFont | Font | Font of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalTextColour | Text Color | Colour of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFill | Selected Fill | Colour of the band behind the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFont | Selected Font | Font of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedTextColour | Selected Text Color | Colour of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/unsupportedTextColour | Unsupported Text Color | Colour of lines the display cannot open | 0 | appearance:Appearance
gauge/FileExplorerGauge/videoSeekInterval | Video Seek Interval [s] | Seconds one seek step moves in a video | 0 | buttons:Buttons
gauge/FileExplorerGauge/videoSeekOffset | Video Seek Offset | Input that seeks forward or back while a video plays | 0 | buttons:Buttons
gauge/Graph/colour/1 | Colour | Colour of this trace | 0 | line_0_:Line 1
gauge/Graph/input/1 | Input | The channel this trace shows | 0 | line_0_:Line 1
gauge/Graph/inputFilter/1 | Input Filter | Filters applied to this trace's input | 0 | line_0_:Line 1
gauge/Graph/lineCount | Line Count | Number of traces in the graph | 0 | data:Data
gauge/Graph/maximum/1 | Maximum | The value at the top of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/minimum/1 | Minimum | The value at the bottom of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/timeBase | Time Base | Seconds of history shown across the graph | 0 | data:Data
gauge/Limiter/circularLights | Circular Lights | Draw round lights instead of square ones | 0 | appearance:Appearance
gauge/Limiter/end | End | Threshold of the last light; the increment follows it | 0 | data:Data
gauge/Limiter/increment | Increment | Step from one light's threshold to the next | 0 | data:Data
gauge/Limiter/ledRules |  | The rules that drive the lights | 0 | data:Data
gauge/Limiter/lightCount | Light Count | The number of lights to draw. | 0 | data:Data
gauge/Limiter/limiterBreakpoints | Breakpoints Info | The value at which each light comes on | 0 | data:Data
gauge/Limiter/priorityGroupCycleTime | Priority Group Cycle Time [ms] | Time each priority group of rules is shown before the next, in milliseconds | 0 | data:Data
gauge/Limiter/start | Start | Threshold of the first light | 0 | data:Data
gauge/Menu/eventDown | Down | The menu control channel's event that moves the selection down | 0 | events:Events
gauge/Menu/eventSelect | Select | The menu control channel's event that opens the selected item's page | 0 | events:Events
gauge/Menu/eventUp | Up | The menu control channel's event that moves the selection up | 0 | events:Events
gauge/Menu/items |  | The menu's lines and the page each one opens | 0 | items:Items
gauge/Menu/lineSpacing | Line Spacing | Pixels between two menu lines | 0 | appearance:Appearance
gauge/Menu/selectedColour | Selected | Colour of the selected menu line and of its marker | 0 | appearance:Appearance
gauge/Needle/autoSize | Auto-size | Compute the centre and the needle length from the gauge size | 0 | needle:Needle
gauge/Needle/baseWidth | Base Width | Half the width of the needle at its base, in pixels | 0 | needle:Needle
gauge/Needle/centreOffset | Centre Offset | Distance from the centre at which the needle starts, in pixels | 0 | needle:Needle
gauge/Needle/centreX | X Centre | Centre of rotation, in pixels from the left edge of the gauge | 0 | needle:Needle
gauge/Needle/centreY | Y Centre | Centre of rotation, in pixels from the top edge of the gauge | 0 | needle:Needle
gauge/Needle/drawCentre | Draw Centre | Draw a filled circle over the centre of rotation | 0 | needle:Needle
gauge/Needle/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | needle:Needle
gauge/Needle/needleLength | Needle Length | Distance from the centre to the tip of the needle, in pixels | 0 | needle:Needle
gauge/Needle/startAngle | Start Degrees | Start angle of the needle, in degrees. | 0 | needle:Needle
gauge/Shape/borderThickness | Thickness | Width of the outline: thin is 1 pixel, thick 3 pixels | 0 | appearance:Appearance
gauge/Shape/shape | Shape | The shape drawn: rectangle, ellipse, rounded rectangle or marker | 0 | appearance:Appearance
gauge/TextMessage/boldFont | Font | Font of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/boldTextColour | Color | Colour of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/newestInBold | Newest in Bold | Show the newest message in the bold font | 0 | appearance:Appearance
gauge/TextMessage/newestOnTop | Newest on Top | List the newest message first | 0 | appearance:Appearance
gauge/TextMessage/normalFont | Font | Font of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/normalTextColour | Color | Colour of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/urgentOnly | Urgent Only | Show urgent messages only | 0 | appearance:Appearance
gauge/Warning/borderless | Borderless | Draw the frame in the fill colour, so that the warning shows one colour | 0 | appearance:Appearance
gauge/Warning/direct | Color from input value | The input value is the colour; no border is drawn in this mode | 0 | appearance:Appearance
gauge/Warning/flash | Flash | Flash the warning while it is active; not supported in the "Color from input value" mode | 0 | appearance:Appearance
gauge/angleDegrees | Angle [degrees] | Rotation in degrees | 0 | appearance:Appearance
gauge/animationFile | Animation File | The animated image shown | 0 | appearance:Appearance
gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/backgroundImage | Background Image | Image drawn behind the gauge | 0 | appearance:Appearance
gauge/barTachoRectangular | Rectangular Tacho | Lay the tacho's bars out along a rectangle | 0 | appearance:Appearance
gauge/bit/boxHeight | Box Height | Height of the box of each bit | 0 | appearance:Appearance
gauge/bit/boxWidth | Box Width | Width of the box of each bit | 0 | appearance:Appearance
gauge/bit/direction | Direction | Where bit item 0 sits and which way the others follow | 0 | appearance:Appearance
gauge/bit/items | Items | The bit of the input each box shows | 0 | items:Items
gauge/bit/spacing | Spacing | Gap in pixels between neighbouring bits | 0 | appearance:Appearance
gauge/bit/styleCircles | Circle Style | Draw each bit as a circle instead of a box | 0 | appearance:Appearance
gauge/bitCount | Bit Count | Number of bits shown | 0 | parameters:Parameters
gauge/borderColour | Border | Colour of the border | 0 | appearance:Appearance
gauge/cameraCropBottom | Crop Bottom | Pixels cut from the bottom of the camera image | 0 | appearance:Appearance
gauge/cameraCropLeft | Crop Left | Pixels cut from the left of the camera image | 0 | appearance:Appearance
gauge/cameraCropRight | Crop Right | Pixels cut from the right of the camera image | 0 | appearance:Appearance
gauge/cameraCropTop | Crop Top | Pixels cut from the top of the camera image | 0 | appearance:Appearance
gauge/cameraDisplayMode | Display Mode | How the camera image fills the gauge | 0 | appearance:Appearance
gauge/cameraMirror | Mirror Image from Camera | Mirror the image from the camera | 0 | appearance:Appearance
gauge/caption | Caption | The text shown | 0 | design:Design
gauge/colourMap | Colour Map | Colours chosen by the input value | 0 | appearance:Appearance
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/cornerRadius | Corner Radius | Radius of rounded corners, in pixels | 0 | appearance:Appearance
gauge/cursorPixelSize | Size | Size of the cursor in pixels | 0 | cursor:Cursor
gauge/cursorShape | Shape | Shape of the cursor | 0 | cursor:Cursor
gauge/cursorThickness | Thickness | Line thickness of the cursor | 0 | cursor:Cursor
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillBarFromCenterHorizontal | Fill From Centre | Fill the bar from its horizontal centre | 0 | appearance:Appearance
gauge/fillBarFromCenterVertical | Fill From Centre | Fill the bar from its vertical centre | 0 | appearance:Appearance
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/flashAllEnabled | Flash All Enabled | Flash every bar above a value | 0 | flash:Flash
gauge/flashAllStart | Flash All Start | Input value from which every bar flashes | 0 | flash:Flash
gauge/flashRate | Flash Rate | How fast the bars flash | 0 | flash:Flash
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/gradientDirection | Direction | Direction in which the gradient runs | 0 | gradient:Gradient
gauge/gradientEndColour | End Colour | Colour at the end of the gradient | 0 | gradient:Gradient
gauge/gradientFillEnable | Enable Gradient | Fill with a gradient instead of one colour | 0 | gradient:Gradient
gauge/gradientStartColour | Start Colour | Colour at the start of the gradient | 0 | gradient:Gradient
gauge/graphicInput | Graphic/Input | The graphic shown, or the input that selects it | 0 | design:Design
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputFilterX | Input Filter X | Filters applied to the X input | 2 | design:Design
gauge/inputFilterY | Input Filter Y | Filters applied to the Y input | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueX | Input Value X | An X value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueY | Input Value Y | A Y value shown in the designer in place of the live input | 2 | design:Design
gauge/inputX | Input X | The channel that moves the cross-hair horizontally | 0 | design:Design
gauge/inputY | Input Y | The channel that moves the cross-hair vertically | 0 | design:Design
gauge/labelColour | Label Colour | Colour of the scale labels | 0 | appearance:Appearance
gauge/labelDivisor | Label Divisor | Scale labels show the value divided by this number | 0 | data:Data
gauge/labelFont | Label Font | Font of the scale labels | 0 | appearance:Appearance
gauge/labelFrequency | Label Frequency | Number of segments between scale labels | 0 | data:Data
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/lowerLimitColour | Lower Limit Colour | Colour of the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnabled | Lower Limit Enabled | Colour the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnd | Lower Limit End | Input value where the lower limit ends | 0 | lower_limit:Lower Limit
gauge/lowerLimitFlash | Lower Limit Flash | Flash the bars below the lower limit | 0 | flash:Flash
gauge/maximumValueX | Maximum X | X input value at the right edge | 0 | data:Data
gauge/maximumValueY | Maximum Y | Y input value at the top edge | 0 | data:Data
gauge/minimumValueX | Minimum X | X input value at the left edge | 0 | data:Data
gauge/minimumValueY | Minimum Y | Y input value at the bottom edge | 0 | data:Data
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/offColour | Off | Colour of a bit that is clear | 0 | appearance:Appearance
gauge/onColour | On | Colour of a bit that is set | 0 | appearance:Appearance
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/singleLineMode | Single Line Mode | Draw the bar as a single line at the value | 0 | appearance:Appearance
gauge/smoothEdges | Smooth Edges | Draw the segments as joined polygons | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/squareMode | Square Mode | Draw square segments | 0 | appearance:Appearance
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textDirection | Direction | Direction in which the text runs | 0 | appearance:Appearance
gauge/textHistoryLineCount | Line Count | Number of lines of history shown | 0 | data:Data
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/transparent | Transparent | Leave out the transparent colour of the background image | 0 | appearance:Appearance
gauge/transparentColour | Transparent | Colour of the background image that is not drawn | 0 | appearance:Appearance
gauge/upperLimitColour | Upper Limit Colour | Colour of the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitEnabled | Upper Limit Enabled | Colour the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitFlash | Upper Limit Flash | Flash the bars above the upper limit | 0 | flash:Flash
gauge/upperLimitStart | Upper Limit Start | Input value where the upper limit starts | 0 | upper_limit:Upper Limit
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 1",
         R"table(gauge/name = VTBar EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 18 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 11",
         R"table(gauge/name = Bar EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 52 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 36 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #000000 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 0 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 12",
         R"table(gauge/name = Warning EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 74 EW-S---U-
gauge/top = 14 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #FF3333 EW-S---U-
gauge/fillColour = #FF3333 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 13",
         R"table(gauge/name = Value Text EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 14",
         R"table(gauge/name = Shape: Rectangle EW-S---U-
gauge/left = 114 EW-S---U-
gauge/top = 74 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/fillColour = #33FF33 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 15",
         R"table(gauge/name = Cross Hair EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Plus EW-S---U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 2",
         R"table(gauge/name = HTBar EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 33 EW-S---U-
gauge/top = 48 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 20",
         R"table(gauge/name = Text History EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 17 EW-S---U-
gauge/top = 8 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 3 EW-S---U-
tree: design! [ gauge/name gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 23",
         R"table(gauge/name = Graph EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FF0000 EW-S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 25",
         R"table(gauge/name = Text Message EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 28",
         R"table(gauge/name = Needle EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 70 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 20 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 3",
         R"table(gauge/name = VSBar EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 73 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 31",
         R"table(gauge/name = Menu EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 34",
         R"table(gauge/name = Camera: Camera EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 35",
         R"table(gauge/name = Animation EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 39",
         R"table(gauge/name = Bit EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 2 EW-S---U-
gauge/top = 12 EW-S---U-
gauge/onColour = #33DD33 EW-S---U-
gauge/offColour = #33DD33 EW-S---U-
gauge/bitCount = 3 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 4",
         R"table(gauge/name = HSBar EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 108 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 40",
         R"table(gauge/name = File Explorer EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #6680FF EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 42",
         R"table(gauge/name = Arc EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 20 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 45",
         R"table(gauge/name = On-Screen LED: Rule Based EW-S---U-
gauge/left = 71 EW-S---U-
gauge/top = 148 EW-S---U-
gauge/height = 3 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 5",
         R"table(gauge/name = BarTacho EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 92 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 56 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 6",
         R"table(gauge/name = Value EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 7",
         R"table(gauge/name = Text EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 8",
         R"table(gauge/name = Limiter EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 11 EW-S---U-
gauge/top = 81 EW-S---U-
gauge/height = 17 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 3 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 10 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
 E--S---U-
tree: design! [ gauge/name gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnTheStartPage: page 0 added with defaults 9",
         R"table(gauge/name = Image EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
tree: design! [ gauge/name gauge/inputPreviewValue gauge/graphicInput ] layout! [ gauge/left gauge/top ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: descriptors",
         R"table(gauge/AnimationGauge/enablePreview | Enable Preview | Enable preview to play the animation.  This option is not stored in the display setup. | 2 | preview:Preview
gauge/Arc/autoSize | Auto-size | Compute the centre and the radii from the gauge size, keeping the thickness | 0 | arc:Arc
gauge/Arc/centreX | X Centre | Centre of the arc, in pixels from the left edge of the gauge | 0 | arc:Arc
gauge/Arc/centreY | Y Centre | Centre of the arc, in pixels from the top edge of the gauge | 0 | arc:Arc
gauge/Arc/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/innerRadius | Inner Radius | Radius of the inner edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/outerRadius | Outer Radius | Radius of the outer edge of the arc, in pixels | 0 | arc:Arc
gauge/Arc/startAngle | Start Degrees | Angle of the start value, in degrees clockwise from straight down | 0 | arc:Arc
gauge/Arc/thickness | Thickness | Width of the arc's ring, in pixels; the outer radius stays | 0 | arc:Arc
gauge/FileExplorerGauge/buttonContext | Context Button | Input that opens the actions of the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonDown | Down Button | Input that moves the selection down | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonOk | OK Button | Input that opens the selected item | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonRepeatDelay | Repeat Interval [ms] | Auto-repeat interval for button inputs, set to zero for no auto-repeat. | 0 | buttons:Buttons
gauge/FileExplorerGauge/buttonUp | Up Button | Input that moves the selection up | 0 | buttons:Buttons
gauge/FileExplorerGauge/caption | Caption | Text above the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/lineSpacing | Line Spacing | Pixels between two lines of the list | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalFont | Font | Font of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/normalTextColour | Text Color | Colour of the list lines | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFill | Selected Fill | Colour of the band behind the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedFont | Selected Font | Font of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/selectedTextColour | Selected Text Color | Colour of the selected line | 0 | appearance:Appearance
gauge/FileExplorerGauge/unsupportedTextColour | Unsupported Text Color | Colour of lines the display cannot open | 0 | appearance:Appearance
gauge/FileExplorerGauge/videoSeekInterval | Video Seek Interval [s] | Seconds one seek step moves in a video | 0 | buttons:Buttons
gauge/FileExplorerGauge/videoSeekOffset | Video Seek Offset | Input that seeks forward or back while a video plays | 0 | buttons:Buttons
gauge/Graph/colour/1 | Colour | Colour of this trace | 0 | line_0_:Line 1
gauge/Graph/input/1 | Input | The channel this trace shows | 0 | line_0_:Line 1
gauge/Graph/inputFilter/1 | Input Filter | Filters applied to this trace's input | 0 | line_0_:Line 1
gauge/Graph/lineCount | Line Count | Number of traces in the graph | 0 | data:Data
gauge/Graph/maximum/1 | Maximum | The value at the top of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/minimum/1 | Minimum | The value at the bottom of the graph for this trace | 0 | line_0_:Line 1
gauge/Graph/timeBase | Time Base | Seconds of history shown across the graph | 0 | data:Data
gauge/Limiter/circularLights | Circular Lights | Draw round lights instead of square ones | 0 | appearance:Appearance
gauge/Limiter/end | End | Threshold of the last light; the increment follows it | 0 | data:Data
gauge/Limiter/increment | Increment | Step from one light's threshold to the next | 0 | data:Data
gauge/Limiter/ledRules |  | The rules that drive the lights | 0 | data:Data
gauge/Limiter/lightCount | Light Count | The number of lights to draw. | 0 | data:Data
gauge/Limiter/limiterBreakpoints | Breakpoints Info | The value at which each light comes on | 0 | data:Data
gauge/Limiter/priorityGroupCycleTime | Priority Group Cycle Time [ms] | Time each priority group of rules is shown before the next, in milliseconds | 0 | data:Data
gauge/Limiter/start | Start | Threshold of the first light | 0 | data:Data
gauge/Menu/eventDown | Down | The menu control channel's event that moves the selection down | 0 | events:Events
gauge/Menu/eventSelect | Select | The menu control channel's event that opens the selected item's page | 0 | events:Events
gauge/Menu/eventUp | Up | The menu control channel's event that moves the selection up | 0 | events:Events
gauge/Menu/items |  | The menu's lines and the page each one opens | 0 | items:Items
gauge/Menu/lineSpacing | Line Spacing | Pixels between two menu lines | 0 | appearance:Appearance
gauge/Menu/selectedColour | Selected | Colour of the selected menu line and of its marker | 0 | appearance:Appearance
gauge/Needle/autoSize | Auto-size | Compute the centre and the needle length from the gauge size | 0 | needle:Needle
gauge/Needle/baseWidth | Base Width | Half the width of the needle at its base, in pixels | 0 | needle:Needle
gauge/Needle/centreOffset | Centre Offset | Distance from the centre at which the needle starts, in pixels | 0 | needle:Needle
gauge/Needle/centreX | X Centre | Centre of rotation, in pixels from the left edge of the gauge | 0 | needle:Needle
gauge/Needle/centreY | Y Centre | Centre of rotation, in pixels from the top edge of the gauge | 0 | needle:Needle
gauge/Needle/drawCentre | Draw Centre | Draw a filled circle over the centre of rotation | 0 | needle:Needle
gauge/Needle/endAngle | End Degrees | Angle of the end value, in degrees clockwise from straight down | 0 | needle:Needle
gauge/Needle/needleLength | Needle Length | Distance from the centre to the tip of the needle, in pixels | 0 | needle:Needle
gauge/Needle/startAngle | Start Degrees | Start angle of the needle, in degrees. | 0 | needle:Needle
gauge/Shape/borderThickness | Thickness | Width of the outline: thin is 1 pixel, thick 3 pixels | 0 | appearance:Appearance
gauge/Shape/shape | Shape | The shape drawn: rectangle, ellipse, rounded rectangle or marker | 0 | appearance:Appearance
gauge/TextMessage/boldFont | Font | Font of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/boldTextColour | Color | Colour of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/newestInBold | Newest in Bold | Show the newest message in the bold font | 0 | appearance:Appearance
gauge/TextMessage/newestOnTop | Newest on Top | List the newest message first | 0 | appearance:Appearance
gauge/TextMessage/normalFont | Font | Font of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/normalTextColour | Color | Colour of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/urgentOnly | Urgent Only | Show urgent messages only | 0 | appearance:Appearance
gauge/Warning/borderless | Borderless | Draw the frame in the fill colour, so that the warning shows one colour | 0 | appearance:Appearance
gauge/Warning/direct | Color from input value | The input value is the colour; no border is drawn in this mode | 0 | appearance:Appearance
gauge/Warning/flash | Flash | Flash the warning while it is active; not supported in the "Color from input value" mode | 0 | appearance:Appearance
gauge/angleDegrees | Angle [degrees] | Rotation in degrees | 0 | appearance:Appearance
gauge/animationFile | Animation File | The animated image shown | 0 | appearance:Appearance
gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/backgroundImage | Background Image | Image drawn behind the gauge | 0 | appearance:Appearance
gauge/barTachoRectangular | Rectangular Tacho | Lay the tacho's bars out along a rectangle | 0 | appearance:Appearance
gauge/bit/boxHeight | Box Height | Height of the box of each bit | 0 | appearance:Appearance
gauge/bit/boxWidth | Box Width | Width of the box of each bit | 0 | appearance:Appearance
gauge/bit/direction | Direction | Where bit item 0 sits and which way the others follow | 0 | appearance:Appearance
gauge/bit/items | Items | The bit of the input each box shows | 0 | items:Items
gauge/bit/spacing | Spacing | Gap in pixels between neighbouring bits | 0 | appearance:Appearance
gauge/bit/styleCircles | Circle Style | Draw each bit as a circle instead of a box | 0 | appearance:Appearance
gauge/bitCount | Bit Count | Number of bits shown | 0 | parameters:Parameters
gauge/borderColour | Border | Colour of the border | 0 | appearance:Appearance
gauge/cameraCropBottom | Crop Bottom | Pixels cut from the bottom of the camera image | 0 | appearance:Appearance
gauge/cameraCropLeft | Crop Left | Pixels cut from the left of the camera image | 0 | appearance:Appearance
gauge/cameraCropRight | Crop Right | Pixels cut from the right of the camera image | 0 | appearance:Appearance
gauge/cameraCropTop | Crop Top | Pixels cut from the top of the camera image | 0 | appearance:Appearance
gauge/cameraDisplayMode | Display Mode | How the camera image fills the gauge | 0 | appearance:Appearance
gauge/cameraMirror | Mirror Image from Camera | Mirror the image from the camera | 0 | appearance:Appearance
gauge/caption | Caption | The text shown | 0 | design:Design
gauge/colourMap | Colour Map | Colours chosen by the input value | 0 | appearance:Appearance
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/cornerRadius | Corner Radius | Radius of rounded corners, in pixels | 0 | appearance:Appearance
gauge/cursorPixelSize | Size | Size of the cursor in pixels | 0 | cursor:Cursor
gauge/cursorShape | Shape | Shape of the cursor | 0 | cursor:Cursor
gauge/cursorThickness | Thickness | Line thickness of the cursor | 0 | cursor:Cursor
gauge/displayName | Display Name | A label of your own for the gauge in the designer | 0 | design:Design
gauge/enableAA | Enable AA | Smooth the edges of shapes (anti-aliasing) | 0 | appearance:Appearance
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillBarFromCenterHorizontal | Fill From Centre | Fill the bar from its horizontal centre | 0 | appearance:Appearance
gauge/fillBarFromCenterVertical | Fill From Centre | Fill the bar from its vertical centre | 0 | appearance:Appearance
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/flashAllEnabled | Flash All Enabled | Flash every bar above a value | 0 | flash:Flash
gauge/flashAllStart | Flash All Start | Input value from which every bar flashes | 0 | flash:Flash
gauge/flashRate | Flash Rate | How fast the bars flash | 0 | flash:Flash
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/gradientDirection | Direction | Direction in which the gradient runs | 0 | gradient:Gradient
gauge/gradientEndColour | End Colour | Colour at the end of the gradient | 0 | gradient:Gradient
gauge/gradientFillEnable | Enable Gradient | Fill with a gradient instead of one colour | 0 | gradient:Gradient
gauge/gradientStartColour | Start Colour | Colour at the start of the gradient | 0 | gradient:Gradient
gauge/graphicInput | Graphic/Input | The graphic shown, or the input that selects it | 0 | design:Design
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputFilterX | Input Filter X | Filters applied to the X input | 2 | design:Design
gauge/inputFilterY | Input Filter Y | Filters applied to the Y input | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueX | Input Value X | An X value shown in the designer in place of the live input | 2 | design:Design
gauge/inputPreviewValueY | Input Value Y | A Y value shown in the designer in place of the live input | 2 | design:Design
gauge/inputX | Input X | The channel that moves the cross-hair horizontally | 0 | design:Design
gauge/inputY | Input Y | The channel that moves the cross-hair vertically | 0 | design:Design
gauge/labelColour | Label Colour | Colour of the scale labels | 0 | appearance:Appearance
gauge/labelDivisor | Label Divisor | Scale labels show the value divided by this number | 0 | data:Data
gauge/labelFont | Label Font | Font of the scale labels | 0 | appearance:Appearance
gauge/labelFrequency | Label Frequency | Number of segments between scale labels | 0 | data:Data
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/lowerLimitColour | Lower Limit Colour | Colour of the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnabled | Lower Limit Enabled | Colour the bars below the lower limit | 0 | lower_limit:Lower Limit
gauge/lowerLimitEnd | Lower Limit End | Input value where the lower limit ends | 0 | lower_limit:Lower Limit
gauge/lowerLimitFlash | Lower Limit Flash | Flash the bars below the lower limit | 0 | flash:Flash
gauge/maximumValueX | Maximum X | X input value at the right edge | 0 | data:Data
gauge/maximumValueY | Maximum Y | Y input value at the top edge | 0 | data:Data
gauge/minimumValueX | Minimum X | X input value at the left edge | 0 | data:Data
gauge/minimumValueY | Minimum Y | Y input value at the bottom edge | 0 | data:Data
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/offColour | Off | Colour of a bit that is clear | 0 | appearance:Appearance
gauge/onColour | On | Colour of a bit that is set | 0 | appearance:Appearance
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/singleLineMode | Single Line Mode | Draw the bar as a single line at the value | 0 | appearance:Appearance
gauge/smoothEdges | Smooth Edges | Draw the segments as joined polygons | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/squareMode | Square Mode | Draw square segments | 0 | appearance:Appearance
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textDirection | Direction | Direction in which the text runs | 0 | appearance:Appearance
gauge/textHistoryLineCount | Line Count | Number of lines of history shown | 0 | data:Data
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/transparent | Transparent | Leave out the transparent colour of the background image | 0 | appearance:Appearance
gauge/transparentColour | Transparent | Colour of the background image that is not drawn | 0 | appearance:Appearance
gauge/upperLimitColour | Upper Limit Colour | Colour of the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitEnabled | Upper Limit Enabled | Colour the bars above the upper limit | 0 | upper_limit:Upper Limit
gauge/upperLimitFlash | Upper Limit Flash | Flash the bars above the upper limit | 0 | flash:Flash
gauge/upperLimitStart | Upper Limit Start | Input value where the upper limit starts | 0 | upper_limit:Upper Limit
gauge/visibilityDefault | Visible | Whether the gauge is shown while no visibility input decides | 0 | design:Design
gauge/visibilityInput | Visibility Input | The channel that shows or hides the gauge | 0 | design:Design
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 1",
         R"table(gauge/name = VTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 18 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 11",
         R"table(gauge/name = Bar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 52 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 36 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #000000 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/angleDegrees = 0 EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 0 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/angleDegrees gauge/labelColour gauge/labelFont ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 12",
         R"table(gauge/name = Warning E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 74 EW-S---U-
gauge/top = 14 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #FF3333 EW-S---U-
gauge/fillColour = #FF3333 EW-S---U-
gauge/Warning/borderless = 0 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Warning/direct = 0 EW-S---U-
gauge/colourMap = {None} EW-S---U-
gauge/Warning/flash = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/Warning/borderless gauge/enableAA gauge/cornerRadius gauge/Warning/direct gauge/colourMap gauge/Warning/flash ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 13",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/backgroundColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 14",
         R"table(gauge/name = Shape: Rectangle E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 114 EW-S---U-
gauge/top = 74 EW-S---U-
gauge/width = 52 EW-S---U-
gauge/height = 32 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/fillColour = #33FF33 EW-S---U-
gauge/Shape/shape = Rectangle EWD----U-
gauge/enableAA = Default EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/Shape/borderThickness = Thick EW-S---U-
gauge/gradientFillEnable = 0 EW-S---U-
gauge/gradientDirection = Right EWD----U-
gauge/gradientStartColour = #FFFFFF EW-S---U-
gauge/gradientEndColour = #000000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/fillColour gauge/Shape/shape gauge/enableAA gauge/cornerRadius gauge/Shape/borderThickness ] gradient! [ gauge/gradientFillEnable gauge/gradientDirection gauge/gradientStartColour gauge/gradientEndColour ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 15",
         R"table(gauge/name = Cross Hair E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputX =  EW-S---U-
gauge/inputFilterX =  EW-S---U-
gauge/inputY =  EW-S---U-
gauge/inputFilterY =  EW-S---U-
gauge/inputPreviewValueX = 50 EW-S---U-
gauge/inputPreviewValueY = 50 EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/cursorPixelSize = 5 EW-S---U-
gauge/cursorShape = Plus EW-S---U-
gauge/cursorThickness = 2 EW-S---U-
gauge/minimumValueX = 0 EWD----U-
gauge/maximumValueX = 100 EW-S---U-
gauge/minimumValueY = 0 EWD----U-
gauge/maximumValueY = 100 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputX gauge/inputFilterX gauge/inputY gauge/inputFilterY gauge/inputPreviewValueX gauge/inputPreviewValueY gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] cursor! [ gauge/cursorPixelSize gauge/cursorShape gauge/cursorThickness ] data! [ gauge/minimumValueX gauge/maximumValueX gauge/minimumValueY gauge/maximumValueY ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 2",
         R"table(gauge/name = HTBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 33 EW-S---U-
gauge/top = 48 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 20",
         R"table(gauge/name = Text History E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 17 EW-S---U-
gauge/top = 8 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/textHistoryLineCount = 3 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/textHistoryLineCount ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 23",
         R"table(gauge/name = Graph E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/Graph/timeBase = 60 EW-S---U-
gauge/Graph/lineCount = 1 EW-S---U-
gauge/Graph/input/1 =  EW-S---U-
gauge/Graph/inputFilter/1 =  EW-S---U-
gauge/Graph/minimum/1 = 0 EWD----U-
gauge/Graph/maximum/1 = 100 EW-S---U-
gauge/Graph/colour/1 = #FF0000 EW-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/backgroundColour ] data! [ gauge/Graph/timeBase gauge/Graph/lineCount ] line_0_! [ gauge/Graph/input/1 gauge/Graph/inputFilter/1 gauge/Graph/minimum/1 gauge/Graph/maximum/1 gauge/Graph/colour/1 ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 25",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 28",
         R"table(gauge/name = Needle E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 70 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/enableAA = Default EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Needle/autoSize = 1 EW-S---U-
gauge/Needle/centreX = 20 EW-S---U-
gauge/Needle/centreY = 20 EW-S---U-
gauge/Needle/centreOffset = 0 EW-S---U-
gauge/Needle/needleLength = 20 EW-S---U-
gauge/Needle/startAngle = 20 EW-S---U-
gauge/Needle/endAngle = 340 EW-S---U-
gauge/Needle/baseWidth = 2 EW-S---U-
gauge/Needle/drawCentre = 1 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/enableAA gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] needle! [ gauge/Needle/autoSize gauge/Needle/centreX gauge/Needle/centreY gauge/Needle/centreOffset gauge/Needle/needleLength gauge/Needle/startAngle gauge/Needle/endAngle gauge/Needle/baseWidth gauge/Needle/drawCentre ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 73 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 31",
         R"table(gauge/name = Menu E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 90 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/font = DejaVu Sans, 8pt EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/Menu/selectedColour = #FF0000 EW-S---U-
gauge/Menu/lineSpacing = 2 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/Menu/eventUp = MENU CONTROL E--S---U-
gauge/Menu/eventDown = MENU CONTROL E--S---U-
gauge/Menu/eventSelect = MENU CONTROL E--S---U-
gauge/Menu/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top ] appearance! [ gauge/font gauge/backgroundColour gauge/lineColour gauge/textColour gauge/Menu/selectedColour gauge/Menu/lineSpacing gauge/textJustify ] events! [ gauge/Menu/eventUp gauge/Menu/eventDown gauge/Menu/eventSelect ] items! [ gauge/Menu/items ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 34",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 35",
         R"table(gauge/name = Animation E--S---U-
gauge/displayName =  EW-S---U-
gauge/animationFile =  EW-S---U-
gauge/left = 130 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/AnimationGauge/enablePreview = 0 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/visibilityInput gauge/visibilityDefault ] appearance! [ gauge/animationFile ] layout! [ gauge/left gauge/top ] preview! [ gauge/AnimationGauge/enablePreview ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 39",
         R"table(gauge/name = Bit E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 255 EW-S---U-
gauge/left = 2 EW-S---U-
gauge/top = 12 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/onColour = #33DD33 EW-S---U-
gauge/offColour = #33DD33 EW-S---U-
gauge/bitCount = 3 EW-S---U-
gauge/bit/spacing = 5 EW-S---U-
gauge/bit/boxWidth = 15 EW-S---U-
gauge/bit/boxHeight = 15 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/bit/styleCircles = 0 EW-S---U-
gauge/bit/direction = Pos 0 Left EWD----U-
gauge/bit/items =  E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] appearance! [ gauge/onColour gauge/offColour gauge/bit/spacing gauge/bit/boxWidth gauge/bit/boxHeight gauge/cornerRadius gauge/enableAA gauge/bit/styleCircles gauge/bit/direction ] parameters! [ gauge/bitCount ] items! [ gauge/bit/items ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 108 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 40",
         R"table(gauge/name = File Explorer E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 70 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/FileExplorerGauge/buttonUp =  EW-S---U-
gauge/FileExplorerGauge/buttonDown =  EW-S---U-
gauge/FileExplorerGauge/buttonOk =  EW-S---U-
gauge/FileExplorerGauge/buttonContext =  EW-S---U-
gauge/FileExplorerGauge/videoSeekOffset =  EW-S---U-
gauge/FileExplorerGauge/buttonRepeatDelay = 500 EW-S---U-
gauge/FileExplorerGauge/videoSeekInterval = 30 EW-S---U-
gauge/FileExplorerGauge/caption =  EW-S---U-
gauge/FileExplorerGauge/lineSpacing = 2 EW-S---U-
gauge/backgroundColour = #000000 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/FileExplorerGauge/selectedFill = #1E90FF EW-S---U-
gauge/FileExplorerGauge/normalFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/normalTextColour = #6680FF EW-S---U-
gauge/FileExplorerGauge/selectedFont = DejaVu Sans, 8pt EW-S---U-
gauge/FileExplorerGauge/selectedTextColour = #FFFFFF EW-S---U-
gauge/FileExplorerGauge/unsupportedTextColour = #696969 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] buttons! [ gauge/FileExplorerGauge/buttonUp gauge/FileExplorerGauge/buttonDown gauge/FileExplorerGauge/buttonOk gauge/FileExplorerGauge/buttonContext gauge/FileExplorerGauge/videoSeekOffset gauge/FileExplorerGauge/buttonRepeatDelay gauge/FileExplorerGauge/videoSeekInterval ] appearance! [ gauge/FileExplorerGauge/caption gauge/FileExplorerGauge/lineSpacing gauge/backgroundColour gauge/lineColour gauge/FileExplorerGauge/selectedFill gauge/FileExplorerGauge/normalFont gauge/FileExplorerGauge/normalTextColour gauge/FileExplorerGauge/selectedFont gauge/FileExplorerGauge/selectedTextColour gauge/FileExplorerGauge/unsupportedTextColour ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 42",
         R"table(gauge/name = Arc E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 1000 EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/angleDegrees = 0 EWD----U-
gauge/enableAA = Default EWD----U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundImage =  EW-S---U-
gauge/transparentColour = #000000 EW-S---U-
gauge/transparent = 0 EW-S---U-
gauge/Arc/autoSize = 1 EW-S---U-
gauge/Arc/centreX = 20 EW-S---U-
gauge/Arc/centreY = 20 EW-S---U-
gauge/Arc/outerRadius = 20 EW-S---U-
gauge/Arc/innerRadius = 10 EW-S---U-
gauge/Arc/thickness = 10 EW-S---U-
gauge/Arc/startAngle = 20 EW-S---U-
gauge/Arc/endAngle = 340 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 1000 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/angleDegrees gauge/enableAA gauge/lineColour gauge/backgroundImage gauge/transparentColour gauge/transparent ] arc! [ gauge/Arc/autoSize gauge/Arc/centreX gauge/Arc/centreY gauge/Arc/outerRadius gauge/Arc/innerRadius gauge/Arc/thickness gauge/Arc/startAngle gauge/Arc/endAngle ] data! [ gauge/startValue gauge/endValue ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 45",
         R"table(gauge/name = On-Screen LED: Rule Based E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 71 EW-S---U-
gauge/top = 148 EW-S---U-
gauge/height = 3 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 10 EW-S---U-
gauge/Limiter/priorityGroupCycleTime = 5000 EW-S---U-
gauge/Limiter/ledRules = Rules E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/priorityGroupCycleTime gauge/Limiter/ledRules ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 5",
         R"table(gauge/name = BarTacho E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 92 EW-S---U-
gauge/top = 132 EW-S---U-
gauge/width = 56 EW-S---U-
gauge/height = 36 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/labelColour = #C0C0C0 EW-S---U-
gauge/labelFont = DejaVu Sans, 12pt EW-S---U-
gauge/barTachoRectangular = 0 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/smoothEdges = 0 EW-S---U-
gauge/formatString = # EW-S---U-
gauge/labelFrequency = 1 EW-S---U-
gauge/labelDivisor = 1 EW-S---U-
gauge/lowerLimitEnabled = 0 EW-S---U-
gauge/lowerLimitEnd = 0 EWD----U-
gauge/lowerLimitColour = #008000 EW-S---U-
gauge/upperLimitEnabled = 0 EW-S---U-
gauge/upperLimitStart = 1000 EW-S---U-
gauge/upperLimitColour = #FF0000 EW-S---U-
gauge/lowerLimitFlash = 0 EW-S---U-
gauge/upperLimitFlash = 0 EW-S---U-
gauge/flashAllEnabled = 0 EW-S---U-
gauge/flashAllStart = 1000 EW-S---U-
gauge/flashRate = 500 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/visibilityInput gauge/visibilityDefault gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/labelColour gauge/labelFont gauge/barTachoRectangular gauge/separatorsBetweenBars gauge/smoothEdges ] data! [ gauge/startValue gauge/endValue gauge/segmentSize gauge/formatString gauge/labelFrequency gauge/labelDivisor ] lower_limit! [ gauge/lowerLimitEnabled gauge/lowerLimitEnd gauge/lowerLimitColour ] upper_limit! [ gauge/upperLimitEnabled gauge/upperLimitStart gauge/upperLimitColour ] flash! [ gauge/lowerLimitFlash gauge/upperLimitFlash gauge/flashAllEnabled gauge/flashAllStart gauge/flashRate ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 6",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/backgroundColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 7",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 8",
         R"table(gauge/name = Limiter E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/left = 11 EW-S---U-
gauge/top = 81 EW-S---U-
gauge/height = 17 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/enableAA = Default EWD----U-
gauge/Limiter/circularLights = 0 EW-S---U-
gauge/Limiter/lightCount = 3 EW-S---U-
gauge/Limiter/start = 0 EWD----U-
gauge/Limiter/end = 10 EW-S---U-
gauge/Limiter/increment = 5 EW-S---U-
gauge/Limiter/limiterBreakpoints = L1: v >= 0
L2: v >= 5
L3: v >= 10
 E--S---U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/enableAA gauge/Limiter/circularLights ] data! [ gauge/Limiter/lightCount gauge/Limiter/start gauge/Limiter/end gauge/Limiter/increment gauge/Limiter/limiterBreakpoints ]
)table"},
        {"EveryKindOnADisplayWithFewerCapabilities: other display added with defaults 9",
         R"table(gauge/name = Image E--S---U-
gauge/displayName =  EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
gauge/graphicInput =  EW-S---U-
gauge/left = 30 EW-S---U-
gauge/top = 100 EW-S---U-
gauge/visibilityInput =  EW-S---U-
gauge/visibilityDefault = 1 EW-S---U-
tree: design! [ gauge/name gauge/displayName gauge/inputPreviewValue gauge/graphicInput gauge/visibilityInput gauge/visibilityDefault ] layout! [ gauge/left gauge/top ]
)table"},
        {"AGroupAndItsMembers: descriptors",
         R"table(gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/displayName | Display Name | A label of your own for the gauge in the designer | 0 | design:Design
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"AGroupAndItsMembers: group member 0",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 5 EW-S---U-
gauge/top = 5 EW-S---U-
gauge/textColour = #C0C0C0 EW-S---U-
gauge/font = , 18pt EW-S---U-
gauge/textJustify = Right EW-S---U-
gauge/formatString =  EW-S---U-
gauge/specialFormat =  EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"AGroupAndItsMembers: group member 1",
         R"table(gauge/name = Bar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 50 EW-S---U-
gauge/top = 5 EW-S---U-
gauge/width = 20 EW-S---U-
gauge/height = 60 EW-S---U-
gauge/lineColour = #C0C0C0 EW-S---U-
gauge/backgroundColour = #161D1F EW-S---U-
gauge/fillColour = #FDB813 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 10 EW-S---U-
gauge/segmentSize = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"AGroupAndItsMembers: group merged",
         R"table(gauge/name = Group EW-S---U-
gauge/left = 0 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/displayName =  EW-S--MU-
gauge/input =  EW-S--MU-
gauge/inputFilter =  EW-S--MU-
gauge/textColour = #C0C0C0 EW-S--MU-
gauge/font = , 18pt EW-S--MU-
gauge/textJustify = Right EW-S--MU-
gauge/formatString =  EW-S--MU-
gauge/specialFormat =  EW-S--MU-
gauge/colourMode = Normal EWD---MU-
gauge/lineColour = #C0C0C0 EW-S--MU-
gauge/backgroundColour = #161D1F EW-S--MU-
gauge/fillColour = #FDB813 EW-S--MU-
gauge/startValue = 0 EWD---MU-
gauge/endValue = 10 EW-S--MU-
gauge/segmentSize = 1 EW-S--MU-
gauge/separatorsBetweenBars = 1 EW-S--MU-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/separatorsBetweenBars ] data! [ gauge/formatString gauge/specialFormat gauge/startValue gauge/endValue gauge/segmentSize ] colour_mode! [ gauge/colourMode ]
)table"},
        {"AGroupAndItsMembers: group own",
         R"table(gauge/name = Group EW-S---U-
gauge/left = 0 EW-S---U-
gauge/top = 0 EW-S---U-
tree: design! [ gauge/name ] layout! [ gauge/left gauge/top ]
)table"},
        {"TablesFollowTheirGaugesState: descriptors",
         R"table(gauge/TextMessage/boldFont | Font | Font of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/boldTextColour | Color | Colour of the newest message when it is shown in bold | 0 | bold_font:Bold Font
gauge/TextMessage/newestInBold | Newest in Bold | Show the newest message in the bold font | 0 | appearance:Appearance
gauge/TextMessage/newestOnTop | Newest on Top | List the newest message first | 0 | appearance:Appearance
gauge/TextMessage/normalFont | Font | Font of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/normalTextColour | Color | Colour of the messages | 0 | normal_font:Normal Font
gauge/TextMessage/urgentOnly | Urgent Only | Show urgent messages only | 0 | appearance:Appearance
gauge/backgroundColour | Background | Colour behind the gauge | 0 | appearance:Appearance
gauge/borderColour | Border | Colour of the border | 0 | appearance:Appearance
gauge/cameraCropBottom | Crop Bottom | Pixels cut from the bottom of the camera image | 0 | appearance:Appearance
gauge/cameraCropLeft | Crop Left | Pixels cut from the left of the camera image | 0 | appearance:Appearance
gauge/cameraCropRight | Crop Right | Pixels cut from the right of the camera image | 0 | appearance:Appearance
gauge/cameraCropTop | Crop Top | Pixels cut from the top of the camera image | 0 | appearance:Appearance
gauge/cameraDisplayMode | Display Mode | How the camera image fills the gauge | 0 | appearance:Appearance
gauge/cameraMirror | Mirror Image from Camera | Mirror the image from the camera | 0 | appearance:Appearance
gauge/caption | Caption | The text shown | 0 | design:Design
gauge/colourMode | Mode | How the text colour is chosen | 0 | colour_mode:Colour Mode
gauge/cornerRadius | Corner Radius | Radius of rounded corners, in pixels | 0 | appearance:Appearance
gauge/displayName | Display Name | A label of your own for the gauge in the designer | 0 | design:Design
gauge/endValue | End | Input value at the end of the scale | 0 | data:Data
gauge/fillBarFromCenterHorizontal | Fill From Centre | Fill the bar from its horizontal centre | 0 | appearance:Appearance
gauge/fillBarFromCenterVertical | Fill From Centre | Fill the bar from its vertical centre | 0 | appearance:Appearance
gauge/fillColour | Fill | Colour of the filled area | 0 | appearance:Appearance
gauge/font | Font | Font of the text | 0 | appearance:Appearance
gauge/formatString | Format | How the value is written | 0 | data:Data
gauge/height | Height | Height in pixels | 0 | layout:Layout
gauge/input | Input | The channel the gauge shows | 0 | design:Design
gauge/inputFilter | Input Filter | Filters applied to the input before the gauge shows it | 2 | design:Design
gauge/inputPreviewValue | Input Value | A value shown in the designer in place of the live input | 2 | design:Design
gauge/left | Left | Distance of the left edge from the left of the screen, in pixels | 0 | layout:Layout
gauge/lineColour | Line | Colour of outlines and lines | 0 | appearance:Appearance
gauge/name | Name | The gauge's name | 0 | design:Design
gauge/segmentSize | Segment Size | Input value covered by one segment | 0 | data:Data
gauge/separatorsBetweenBars | Separators Between Bars | Leave a gap between neighbouring bars | 0 | appearance:Appearance
gauge/singleLineMode | Single Line Mode | Draw the bar as a single line at the value | 0 | appearance:Appearance
gauge/specialFormat | Special Format | A special way of showing the value | 0 | data:Data
gauge/squareMode | Square Mode | Draw square segments | 0 | appearance:Appearance
gauge/startValue | Start | Input value at the start of the scale | 0 | data:Data
gauge/textColour | Text | Colour of the text | 0 | appearance:Appearance
gauge/textDirection | Direction | Direction in which the text runs | 0 | appearance:Appearance
gauge/textJustify | Justify | Alignment of the text | 0 | appearance:Appearance
gauge/top | Top | Distance of the top edge from the top of the screen, in pixels | 0 | layout:Layout
gauge/width | Width | Width in pixels | 0 | layout:Layout
)table"},
        {"TablesFollowTheirGaugesState: state 13 gauge/colourMode=1",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 13 gauge/colourMode=2",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 13 gauge/colourMode=3",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 13 gauge/colourMode=4",
         R"table(gauge/name = Value Text E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/left = 7 EW-S---U-
gauge/top = 10 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 20pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 25 gauge/colourMode=1",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 25 gauge/colourMode=2",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 25 gauge/colourMode=3",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 25 gauge/colourMode=4",
         R"table(gauge/name = Text Message E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/width = 60 EW-S---U-
gauge/height = 40 EW-S---U-
gauge/backgroundColour = #EEEEEE EW-S---U-
gauge/borderColour = #C0C0C0 EW-S---U-
gauge/TextMessage/normalFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/normalTextColour = #006680 EW-S---U-
gauge/TextMessage/boldFont = DejaVu Sans, 16pt EW-S---U-
gauge/TextMessage/boldTextColour = #006680 EW-S---U-
gauge/TextMessage/urgentOnly = 0 EW-S---U-
gauge/TextMessage/newestInBold = 0 EW-S---U-
gauge/TextMessage/newestOnTop = 0 EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input ] layout! [ gauge/width gauge/height ] appearance! [ gauge/backgroundColour gauge/borderColour gauge/TextMessage/urgentOnly gauge/TextMessage/newestInBold gauge/TextMessage/newestOnTop gauge/textJustify ] normal_font! [ gauge/TextMessage/normalFont gauge/TextMessage/normalTextColour ] bold_font! [ gauge/TextMessage/boldFont gauge/TextMessage/boldTextColour ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/singleLineMode=1",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/singleLineMode=2",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/singleLineMode=3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/singleLineMode=4",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/squareMode=1",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/squareMode=2",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/squareMode=3",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 3 gauge/squareMode=4",
         R"table(gauge/name = VSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 58 EW-S---U-
gauge/top = 13 EW-S---U-
gauge/width = 44 EW-S---U-
gauge/height = 34 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterVertical = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterVertical gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 34 gauge/cameraDisplayMode=1",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"TablesFollowTheirGaugesState: state 34 gauge/cameraDisplayMode=2",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"TablesFollowTheirGaugesState: state 34 gauge/cameraDisplayMode=3",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"TablesFollowTheirGaugesState: state 34 gauge/cameraDisplayMode=4",
         R"table(gauge/name = Camera: Camera E--S---U-
gauge/displayName =  EW-S---U-
gauge/left = 80 EW-S---U-
gauge/top = 0 EW-S---U-
gauge/width = 720 EW-S---U-
gauge/height = 480 -W-S---U-
gauge/cameraDisplayMode = Preserve Aspect Ratio EWD----U-
gauge/cameraMirror = 0 EW-S---U-
gauge/cameraCropLeft = 0 -W-S---U-
gauge/cameraCropTop = 0 -W-S---U-
gauge/cameraCropRight = 0 -W-S---U-
gauge/cameraCropBottom = 0 -W-S---U-
tree: design! [ gauge/name gauge/displayName ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/cameraDisplayMode gauge/cameraMirror gauge/cameraCropLeft gauge/cameraCropTop gauge/cameraCropRight gauge/cameraCropBottom ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/singleLineMode=1",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/singleLineMode=2",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/singleLineMode=3",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/singleLineMode=4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 0 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/squareMode=1",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/squareMode=2",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/squareMode=3",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 4 gauge/squareMode=4",
         R"table(gauge/name = HSBar E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/left = 73 EW-S---U-
gauge/top = 18 EW-S---U-
gauge/width = 54 EW-S---U-
gauge/height = 24 EW-S---U-
gauge/lineColour = #333333 EW-S---U-
gauge/backgroundColour = #33DD33 EW-S---U-
gauge/fillColour = #33DD33 EW-S---U-
gauge/startValue = 0 EWD----U-
gauge/endValue = 36 EW-S---U-
gauge/segmentSize = 7 EW-S---U-
gauge/cornerRadius = 0 EW-S---U-
gauge/fillBarFromCenterHorizontal = 0 EW-S---U-
gauge/singleLineMode = 1 EW-S---U-
gauge/separatorsBetweenBars = 1 EW-S---U-
gauge/squareMode = 1 EW-S---U-
gauge/inputPreviewValue = 0 EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top gauge/width gauge/height ] appearance! [ gauge/lineColour gauge/backgroundColour gauge/fillColour gauge/cornerRadius gauge/fillBarFromCenterHorizontal gauge/singleLineMode gauge/separatorsBetweenBars gauge/squareMode ] data! [ gauge/startValue gauge/endValue gauge/segmentSize ]
)table"},
        {"TablesFollowTheirGaugesState: state 6 gauge/colourMode=1",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 6 gauge/colourMode=2",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 6 gauge/colourMode=3",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 6 gauge/colourMode=4",
         R"table(gauge/name = Value E--S---U-
gauge/displayName =  EW-S---U-
gauge/input =  EW-S---U-
gauge/inputFilter =  EW-S---U-
gauge/inputPreviewValue =  EW-S---U-
gauge/left = 121 EW-S---U-
gauge/top = 16 EW-S---U-
gauge/textColour = #6680FF EW-S---U-
gauge/font = DejaVu Sans, 28pt EW-S---U-
gauge/textJustify = Left EWD----U-
gauge/formatString = # EW-S---U-
gauge/specialFormat = None EW-S---U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/input gauge/inputFilter gauge/inputPreviewValue ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textJustify ] data! [ gauge/formatString gauge/specialFormat ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 7 gauge/colourMode=1",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 7 gauge/colourMode=2",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 7 gauge/colourMode=3",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
        {"TablesFollowTheirGaugesState: state 7 gauge/colourMode=4",
         R"table(gauge/name = Text: Ab E--S---U-
gauge/displayName =  EW-S---U-
gauge/caption = Ab EW-S---U-
gauge/left = 12 EW-S---U-
gauge/top = 4 EW-S---U-
gauge/textColour = #006680 EW-S---U-
gauge/font = DejaVu Sans, 32pt EW-S---U-
gauge/textDirection = Right EWD----U-
gauge/textJustify = Left EWD----U-
gauge/colourMode = Normal EWD----U-
tree: design! [ gauge/name gauge/displayName gauge/caption ] layout! [ gauge/left gauge/top ] appearance! [ gauge/textColour gauge/font gauge/textDirection gauge/textJustify ] colour_mode! [ gauge/colourMode ]
)table"},
    };
    return tables;
}

} // namespace gaugetest
