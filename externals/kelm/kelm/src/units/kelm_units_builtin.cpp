// The built-in quantities and units that every unit system starts from.
//
// Source charset UTF-8: symbols such as L"m²" and L"µs" hold single code points.
#include "units/kelm_units.h"

#include <array>

namespace kelm::units {

namespace {

// Turns one flat, compile-time table of quantities and their units into a UnitsModel. The table is
// read from top to bottom: a quantity row opens a quantity in the model, and the unit rows after
// it are added to that quantity until the next quantity row, so row order carries the grouping.
// fillBuiltinUnits does this for a model the caller owns, emptying it first. builtinUnits runs the
// same fill once, on first use, and from then on hands out that one read-only model.
struct BuiltinRow
{
    // Tells the two kinds of row apart, and decides which other fields count: a quantity row uses
    // just id and name. An empty id cannot serve as the mark, because the unit of "unitless" is a
    // real unit whose id and symbol are both empty.
    bool isQuantity = false;
    // Unique within one quantity, not across the table: "Hz" stands under angular_speed with
    // factor 0.159154943 and under frequency with factor 1, and "%" is 100 under fraction but 1
    // under rel_humidity. A unit id therefore means something only together with its quantity. The
    // ids are also what the XML code writes and reads, so renaming one here leaves saved texts
    // naming a unit the table no longer has.
    const wchar_t* id = L"";
    // Text for display, free to use characters that the ids avoid: id "m2" has symbol "m²", and id
    // "uA" has symbol "µA". Quantity rows leave it empty.
    const wchar_t* symbol = L"";
    // English source text, passed through translate when a model is filled, so it must not be used
    // as a key. Different units may share a name: "Celsius" names both "C" and "dC".
    const wchar_t* name = L"";
    // Units per one root unit, so value = root * m + c, and going back is root = (value - c) / m.
    // 10 m/s is 10 * 3.6 = 36 km/h. The factor must not be 0, or there would be no way back to the
    // root.
    double m = 1.0;
    // Offset in the unit itself, added after scaling: 100 °C is 100 * 1.8 + 32 = 212 °F. It is
    // nonzero just for "F" and "K". The temperature_diff quantity exists because a difference must
    // not be shifted: a rise of 10 °C is a rise of 18 °F, whereas a temperature of 10 °C is 50 °F.
    double c = 0.0;
    // Further spellings of the unit, such as L"KPH" and L"kph" for "km/h". Two slots are the
    // limit; a third alias needs a longer array and another parameter in unitRow.
    std::array<const wchar_t*, 2> aliases{};   // null: no alias
};

// Builds the row that opens a quantity. Being constexpr, it lets the table be a compile-time
// constant that is ready before any code runs, with no dependence on the order in which static
// objects are initialised.
constexpr BuiltinRow quantityRow(const wchar_t* id, const wchar_t* name)
{
    // The values are matched to the members of BuiltinRow by position, so reordering or inserting
    // a member means changing this line and the one in unitRow too. The factors 1.0 and 0.0 are
    // mere filler, since filling a model does not read them for a quantity.
    return BuiltinRow{true, id, L"", name, 1.0, 0.0, {}};
}

// Builds the row of one unit, which belongs to the nearest quantity row above it. The three texts
// have the same type, so swapping id and symbol compiles without complaint. Because c comes before
// the aliases, a unit with an alias has to spell out its offset even when it is 0, as "rpm" does.
constexpr BuiltinRow unitRow(const wchar_t* id, const wchar_t* symbol, const wchar_t* name,
                             double m, double c = 0.0, const wchar_t* alias1 = nullptr,
                             const wchar_t* alias2 = nullptr)
{
    // The inner braces fill the alias array; an alias not given arrives as nullptr and keeps its
    // slot empty.
    return BuiltinRow{false, id, symbol, name, m, c, {alias1, alias2}};
}

// Each quantity row is followed by its units; the first unit of each is its root. The factors
// are the shortest texts that read back as the intended doubles: keep them as written.
constexpr BuiltinRow BuiltinTable[] = {
    quantityRow(L"unitless", L"-"),
    unitRow(L"", L"", L"Unitless", 1),
    quantityRow(L"acceleration", L"Acceleration / Gravity"),
    unitRow(L"m/s/s", L"m/s²", L"Metres / Second Squared", 1),
    unitRow(L"G", L"G", L"G Force", 0.101971621),
    unitRow(L"mG", L"mG", L"Milli G Force", 101.971621),
    unitRow(L"uG", L"µG", L"Micro G Force", 101971.621),
    unitRow(L"mm/s/s", L"mm/s²", L"Millimetres / Second Squared", 1000),
    unitRow(L"ft/s/s", L"ft/s²", L"Feet / Second Squared", 3.2808399),
    unitRow(L"in/s/s", L"in/s²", L"Inches / Second Squared", 39.3700787),
    quantityRow(L"afr", L"Air Fuel Ratio"),
    unitRow(L"LA", L"λ", L"Lambda", 1),
    unitRow(L"AFR", L"AFR (λ)", L"AFR (Lambda)", 1),
    unitRow(L"AFR Ethanol", L"AFR Ethanol", L"AFR Ethanol", 9),
    unitRow(L"AFR Methanol", L"AFR Methanol", L"AFR Methanol", 6.4),
    unitRow(L"AFR Gasoline", L"AFR Gasoline", L"AFR Gasoline", 14.7),
    unitRow(L"AFR Diesel", L"AFR Diesel", L"AFR Diesel", 14.5),
    unitRow(L"AFR Propane", L"AFR Propane", L"AFR Propane", 15.5),
    unitRow(L"AFR H2", L"AFR H2", L"AFR Hydrogen", 34),
    unitRow(L"AFR GNG", L"AFR GNG", L"AFR CNG", 17.2),
    quantityRow(L"far", L"Fuel Air Ratio"),
    unitRow(L"phi", L"ϕ", L"Phi", 1),
    unitRow(L"FAR Ethanol", L"FAR Ethanol", L"FAR Ethanol", 0.1111111111111111),
    unitRow(L"FAR Methanol", L"FAR Methanol", L"FAR Methanol", 0.15625),
    unitRow(L"FAR Gasoline", L"FAR Gasoline", L"FAR Gasoline", 0.06802721088435375),
    unitRow(L"FAR Diesel", L"FAR Diesel", L"FAR Diesel", 0.06896551724137931),
    unitRow(L"FAR Propane", L"FAR Propane", L"FAR Propane", 0.06451612903225806),
    unitRow(L"FAR H2", L"FAR H2", L"FAR Hydrogen", 0.029411764705882353),
    unitRow(L"FAR GNG", L"FAR GNG", L"FAR CNG", 0.05813953488372093),
    quantityRow(L"angle", L"Angle"),
    unitRow(L"rad", L"rad", L"Radian", 1),
    unitRow(L"deg", L"°", L"Degree", 57.2957795),
    unitRow(L"rev", L"rev", L"Revolution", 0.159154943),
    quantityRow(L"angular_accel", L"Angular Acceleration"),
    unitRow(L"rad/s/s", L"rad/s²", L"Radians / Second Squared", 1),
    unitRow(L"deg/s/s", L"deg/s²", L"Degrees / Second Squared", 57.2957795),
    unitRow(L"rev/s/s", L"rev/s²", L"Revolutions / Second Squared", 0.15915494309),
    unitRow(L"rpm/s", L"rpm/s", L"RPM / Second", 9.54929658551),
    quantityRow(L"angular_speed", L"Angular Speed"),
    unitRow(L"rad/s", L"ω", L"Radians / Second", 1),
    unitRow(L"deg/s", L"°/s", L"Degrees / Second", 57.2957795),
    unitRow(L"rps", L"rps", L"Revolutions / Second", 0.159154943),
    unitRow(L"rpm", L"rpm", L"Revolutions / Minute", 9.54929659, 0, L"RPM"),
    unitRow(L"rph", L"rph", L"Revolutions / Hour", 572.957795),
    unitRow(L"Hz", L"Hz", L"Hertz", 0.159154943),
    quantityRow(L"area", L"Area"),
    unitRow(L"m2", L"m²", L"Square Metres", 1),
    unitRow(L"km2", L"km²", L"Square Kilometres", 1e-06),
    unitRow(L"mm2", L"mm²", L"Square Millimetres", 1000000),
    unitRow(L"ft2", L"ft²", L"Square Feet", 10.7639104),
    quantityRow(L"current", L"Current"),
    unitRow(L"A", L"A", L"Amp", 1),
    unitRow(L"kA", L"kA", L"Kiloamp", 0.001),
    unitRow(L"MA", L"MA", L"Megaamp", 1e-06),
    unitRow(L"mA", L"mA", L"Milliamp", 1000),
    unitRow(L"uA", L"µA", L"Microamp", 1000000),
    quantityRow(L"data_size", L"Data Size"),
    unitRow(L"B", L"B", L"Byte", 1),
    unitRow(L"kB", L"kB", L"Kilobyte", 0.001),
    unitRow(L"MB", L"MB", L"Megabyte", 1e-06),
    unitRow(L"GB", L"GB", L"Gigabyte", 1e-09),
    unitRow(L"TB", L"TB", L"Terabyte", 1e-12),
    unitRow(L"KiB", L"KiB", L"Kibibyte", 0.0009765625),
    unitRow(L"MiB", L"MiB", L"Mebibyte", 9.53674316406251e-07),
    unitRow(L"GiB", L"GiB", L"Gibibyte", 9.313225746154785e-10),
    unitRow(L"TiB", L"TiB", L"Tebibyte", 9.094947017729282e-13),
    quantityRow(L"distance", L"Distance"),
    unitRow(L"m", L"m", L"Metre", 1),
    unitRow(L"km", L"km", L"Kilometre", 0.001),
    unitRow(L"cm", L"cm", L"Centimetre", 100),
    unitRow(L"mm", L"mm", L"Millimetre", 1000),
    unitRow(L"mi", L"mi", L"Mile", 0.000621371192),
    unitRow(L"yd", L"yd", L"Yard", 1.0936133),
    unitRow(L"ft", L"ft", L"Foot", 3.2808399),
    unitRow(L"in", L"in", L"Inch", 39.3700787),
    unitRow(L"ly", L"ly", L"Light Year", 1.05702341e-16),
    quantityRow(L"energy", L"Energy"),
    unitRow(L"J", L"J", L"Joule", 1),
    unitRow(L"kJ", L"kJ", L"Kilojoule", 0.001),
    unitRow(L"MJ", L"MJ", L"Megajoule", 1e-06),
    unitRow(L"cal", L"cal", L"Calorie", 0.239005736),
    unitRow(L"kcal", L"kcal", L"Kilocalorie", 0.000239005736),
    unitRow(L"W.s", L"W.s", L"Watt Second", 1),
    unitRow(L"W.h", L"W.h", L"Watt Hour", 0.000277777778),
    unitRow(L"kW.h", L"kW.h", L"Kilowatt Hour", 2.77777778e-07),
    quantityRow(L"force", L"Force"),
    unitRow(L"N", L"N", L"Newton", 1),
    unitRow(L"lbf", L"lbf", L"Pounds Force", 0.224808943),
    quantityRow(L"frequency", L"Frequency"),
    unitRow(L"Hz", L"Hz", L"Hertz", 1),
    unitRow(L"kHz", L"kHz", L"Kilohertz", 0.001),
    unitRow(L"MHz", L"MHz", L"Megahertz", 1e-06),
    unitRow(L"GHz", L"GHz", L"Gigahertz", 1e-09),
    unitRow(L"THz", L"THz", L"Terahertz", 1e-12),
    quantityRow(L"fraction", L"Fraction / Percent"),
    unitRow(L"frac", L"frac", L"Fraction", 1),
    unitRow(L"%", L"%", L"Percent", 100),
    quantityRow(L"fuel_economy", L"Fuel Economy"),
    unitRow(L"km/L", L"km/L", L"Kilometres / Litre", 1),
    unitRow(L"mpg UK", L"mpg UK", L"Miles / UK Gallon", 2.82481053),
    unitRow(L"mpg US", L"mpg US", L"Miles / US Gallon", 2.35214583),
    quantityRow(L"fuel_consumption", L"Fuel Consumption"),
    unitRow(L"L/km", L"L/km", L"Litres / Kilometre", 1),
    unitRow(L"L/100km", L"L/100km", L"Litres / 100 Kilometres", 100),
    unitRow(L"UKgal/mile", L"UKgal/mile", L"UK Gallons / Mile", 0.354006044, 0, L"UK g/mile"),
    unitRow(L"USgal/mile", L"USgal/mile", L"US Gallons / Mile", 0.425143707, 0, L"US g/mile"),
    quantityRow(L"heart_rate", L"Heart Rate"),
    unitRow(L"Beats/s", L"Beats/s", L"Beats / Second", 1),
    unitRow(L"bpm", L"bpm", L"Beats / Minute", 60),
    unitRow(L"Beats/h", L"Beats/h", L"Beats / Hour", 3600),
    unitRow(L"Hz", L"Hz", L"Hertz", 1),
    quantityRow(L"rel_humidity", L"Humidity (Relative)"),
    unitRow(L"%", L"%", L"Percent", 1),
    quantityRow(L"mass", L"Mass"),
    unitRow(L"g", L"g", L"Gram", 1),
    unitRow(L"kg", L"kg", L"Kilogram", 0.001),
    unitRow(L"t", L"t", L"Metric Tonne", 1e-06),
    unitRow(L"mg", L"mg", L"Milligram", 1000),
    unitRow(L"ug", L"µg", L"Microgram", 1000000),
    unitRow(L"oz", L"oz", L"Ounce", 0.0352739619),
    unitRow(L"lb", L"lb", L"Pound", 0.00220462262),
    quantityRow(L"mass_flow", L"Mass Flow"),
    unitRow(L"g/s", L"g/s", L"Grams / Second", 1),
    unitRow(L"g/min", L"g/min", L"Grams / Minute", 60),
    unitRow(L"g/h", L"g/h", L"Grams / Hour", 3600),
    unitRow(L"kg/s", L"kg/s", L"Kilograms / Second", 0.001),
    unitRow(L"kg/min", L"kg/min", L"Kilograms / Minute", 0.06),
    unitRow(L"kg/h", L"kg/h", L"Kilograms / Hour", 3.6),
    unitRow(L"lb/s", L"lb/s", L"Pounds / Second", 0.00220462262),
    unitRow(L"lb/min", L"lb/min", L"Pounds / Minute", 0.132277357),
    unitRow(L"lb/h", L"lb/h", L"Pounds / Hour", 7.93664144),
    unitRow(L"oz/s", L"oz/s", L"Ounce / Second", 0.03527396192),
    unitRow(L"oz/min", L"oz/min", L"Ounce / Minute", 2.11643772),
    unitRow(L"oz/h", L"oz/h", L"Ounce / Hour", 126.986263),
    quantityRow(L"power", L"Power"),
    unitRow(L"W", L"W", L"Watt", 1),
    unitRow(L"mW", L"mW", L"Milliwatt", 1000),
    unitRow(L"kW", L"kW", L"Kilowatt", 0.001),
    unitRow(L"MW", L"MW", L"Megawatt", 1e-06),
    unitRow(L"GW", L"GW", L"Gigawatt", 1e-09),
    unitRow(L"hp", L"hp", L"Horsepower", 0.00134102209),
    unitRow(L"J/s", L"J/s", L"Joules / Second", 1),
    unitRow(L"cal/s", L"cal/s", L"Calories / Second", 0.239005736),
    unitRow(L"cal/min", L"cal/min", L"Calories / Minute", 14.340344),
    unitRow(L"cal/hour", L"cal/hour", L"Calories / Hour", 860.42065),
    unitRow(L"kcal/s", L"kcal/s", L"Kilocalories / Second", 0.000239005736),
    unitRow(L"kcal/min", L"kcal/min", L"Kilocalories / Minute", 0.014340344),
    unitRow(L"kcal/hour", L"kcal/hour", L"Kilocalories / Hour", 0.86042065),
    quantityRow(L"pressure", L"Pressure"),
    unitRow(L"Pa", L"Pa", L"Pascal", 1),
    unitRow(L"kPa", L"kPa", L"Kilopascal", 0.001, 0, L"kpa"),
    unitRow(L"MPa", L"MPa", L"Megapascal", 1e-06),
    unitRow(L"bar", L"bar", L"Bar", 1e-05),
    unitRow(L"mbar", L"mbar", L"Millibar", 0.01),
    unitRow(L"at", L"at", L"Atmosphere (Technical)", 1.0197e-05),
    unitRow(L"atm", L"atm", L"Atmosphere (Standard)", 9.8692e-06),
    unitRow(L"torr", L"torr", L"Torr", 0.00750061683),
    unitRow(L"mtorr", L"mtorr", L"Millitorr", 7.50061683),
    unitRow(L"psi", L"psi", L"Pounds / Square Inch", 0.000145037738),
    unitRow(L"mmHg", L"mmHg", L"Millimetres of Mercury", 0.00750061683),
    unitRow(L"inHg", L"inHg", L"Inches of Mercury", 0.000295333727),
    unitRow(L"inH2O", L"inH2O", L"Inches of Water", 0.00402),
    unitRow(L"mmH2O", L"mmH2O", L"Millimetres of Water", 0.101974),
    unitRow(L"cmH2O", L"cmH2O", L"Centimetres of Water", 0.0101974),
    unitRow(L"mH2O", L"mH2O", L"Metres of Water", 0.000101974),
    unitRow(L"kg/cm2", L"kg/cm²", L"Kilograms per Square Centimetre", 1.0197e-05),
    quantityRow(L"pressure_gauge", L"Pressure (Gauge)"),
    unitRow(L"Pa(g)", L"Pa(g)", L"Pascal (gauge)", 1),
    unitRow(L"kPa(g)", L"kPa(g)", L"Kilopascal (gauge)", 0.001),
    unitRow(L"bar(g)", L"bar(g)", L"Bar (gauge)", 1e-05),
    unitRow(L"mbar(g)", L"mbar(g)", L"Millibar (gauge)", 0.01),
    unitRow(L"at(g)", L"at(g)", L"Atmosphere (Technical) (gauge)", 1.0197e-05),
    unitRow(L"atm(g)", L"atm(g)", L"Atmosphere (gauge)", 9.8692e-06),
    unitRow(L"torr(g)", L"torr(g)", L"Torr (gauge)", 0.0075006),
    unitRow(L"mtorr(g)", L"mtorr(g)", L"Millitorr (gauge)", 7.50061683),
    unitRow(L"psi(g)", L"psi(g)", L"Pounds / Square Inch (gauge)", 0.000145037738),
    unitRow(L"mmHg(g)", L"mmHg(g)", L"Millimetres of Mercury (gauge)", 0.00750061683),
    unitRow(L"inHg(g)", L"inHg(g)", L"Inches of Mercury (gauge)", 0.000295333727),
    unitRow(L"inH2O(g)", L"inH2O(g)", L"Inches of Water (gauge)", 0.00402),
    unitRow(L"mmH2O(g)", L"mmH2O(g)", L"Millimetres of Water (gauge)", 0.101974),
    unitRow(L"cmH2O(g)", L"cmH2O(g)", L"Centimetres of Water (gauge)", 0.0101974),
    unitRow(L"mH2O(g)", L"mH2O(g)", L"Metres of Water (gauge)", 0.000101974),
    unitRow(L"kg/cm2(g)", L"kg/cm²(g)", L"Kilograms per Square Centimetre (gauge)", 1.0197e-05),
    quantityRow(L"resistance", L"Resistance"),
    unitRow(L"ohm", L"Ω", L"Ohm", 1),
    unitRow(L"kohm", L"kΩ", L"Kiloohm", 0.001),
    unitRow(L"Mohm", L"MΩ", L"Megaohm", 1e-06),
    quantityRow(L"respiratory_rate", L"Respiratory Rate"),
    unitRow(L"Breaths/s", L"Breaths/s", L"Breaths / Second", 1),
    unitRow(L"Breaths/min", L"Breaths/min", L"Breaths / Minute", 60),
    unitRow(L"Breaths/h", L"Breaths/h", L"Breaths / Hour", 3600),
    unitRow(L"Hz", L"Hz", L"Hertz", 1),
    quantityRow(L"speed", L"Speed"),
    unitRow(L"m/s", L"m/s", L"Metres / Second", 1),
    unitRow(L"km/h", L"km/h", L"Kilometres / Hour", 3.6, 0, L"KPH", L"kph"),
    unitRow(L"km/s", L"km/s", L"Kilometres / Second", 0.001, 0, L"kps"),
    unitRow(L"mph", L"mph", L"Miles / Hour", 2.23693629, 0, L"MPH"),
    unitRow(L"mi/s", L"mi/s", L"Miles / Second", 0.000621371192),
    unitRow(L"kt", L"kt", L"Knots", 1.94384449, 0, L"knots"),
    unitRow(L"ft/s", L"ft/s", L"Feet / Second", 3.2808399),
    quantityRow(L"temperature", L"Temperature"),
    unitRow(L"C", L"°C", L"Celsius", 1),
    unitRow(L"F", L"°F", L"Fahrenheit", 1.8, 32),
    unitRow(L"K", L"K", L"Kelvin", 1, 273.15),
    quantityRow(L"temperature_diff", L"Temperature Difference"),
    unitRow(L"dC", L"Δ°C", L"Celsius", 1),
    unitRow(L"dF", L"Δ°F", L"Fahrenheit", 1.8),
    unitRow(L"dK", L"ΔK", L"Kelvin", 1),
    quantityRow(L"throughput", L"Throughput"),
    unitRow(L"Packets/s", L"Packets/s", L"Packets / Second", 1),
    quantityRow(L"time", L"Time"),
    unitRow(L"s", L"s", L"Second", 1),
    unitRow(L"ms", L"ms", L"Millisecond", 1000),
    unitRow(L"us", L"µs", L"Microsecond", 1000000),
    unitRow(L"min", L"min", L"Minute", 0.016666666667),
    unitRow(L"h", L"h", L"Hour", 0.000277777778),
    unitRow(L"day", L"day", L"Day", 1.15740741e-05),
    quantityRow(L"torque", L"Torque"),
    unitRow(L"N.m", L"N.m", L"Newton Metre", 1),
    unitRow(L"N.cm", L"N.cm", L"Newton Centimetre", 100),
    unitRow(L"ft.lb", L"ft.lb", L"Foot Pound", 0.7375621),
    unitRow(L"dyn.cm", L"dyn.cm", L"Dyne Centimetre", 10000000),
    quantityRow(L"voltage", L"Voltage"),
    unitRow(L"V", L"V", L"Volt", 1),
    unitRow(L"mV", L"mV", L"Millivolt", 1000),
    unitRow(L"uV", L"µV", L"Microvolt", 1000000),
    unitRow(L"kV", L"kV", L"Kilovolt", 0.001, 0, L"KV"),
    unitRow(L"MV", L"MV", L"Megavolt", 1e-06),
    quantityRow(L"volume", L"Volume"),
    unitRow(L"m3", L"m³", L"Cubic Metre", 1),
    unitRow(L"cc", L"cc", L"Cubic Centimetre", 1000000),
    unitRow(L"L", L"L", L"Litre", 1000),
    unitRow(L"ml", L"ml", L"Millilitre", 1000000),
    unitRow(L"ul", L"µl", L"Microlitre", 1000000000),
    unitRow(L"cft", L"ft³", L"Cubic Foot", 35.31466672),
    unitRow(L"cin", L"in³", L"Cubic Inch", 61023.74409),
    unitRow(L"UKgal", L"UKgal", L"UK Gallon", 219.969157),
    unitRow(L"USgal", L"USgal", L"US Gallon", 264.172052),
    quantityRow(L"volume_flow", L"Volume Flow"),
    unitRow(L"m3/s", L"m³/s", L"Cubic Metre / Second", 1),
    unitRow(L"cm3/s", L"cm³/s", L"Cubic Centimetre / Second", 1000000),
    unitRow(L"L/s", L"L/s", L"Litre / Second", 1000),
    unitRow(L"ml/s", L"ml/s", L"Millilitre / Second", 1000000),
    unitRow(L"m3/min", L"m³/min", L"Cubic Metre / Minute", 60),
    unitRow(L"cm3/min", L"cm³/min", L"Cubic Centimetre / Minute", 60000000),
    unitRow(L"L/min", L"L/min", L"Litre / Minute", 60000),
    unitRow(L"ml/min", L"ml/min", L"Millilitre / Minute", 60000000),
    unitRow(L"m3/h", L"m³/h", L"Cubic Metre / Hour", 3600),
    unitRow(L"L/h", L"L/h", L"Litre / Hour", 3600000),
    unitRow(L"ml/h", L"ml/h", L"Millilitre / Hour", 3600000000),
    unitRow(L"UKgal/h", L"UKgal/h", L"UK Gallon / Hour", 791888.9652),
    unitRow(L"USgal/h", L"USgal/h", L"US Gallon / Hour", 951019.3872),
    unitRow(L"UKgal/min", L"UKgal/min", L"UK Gallon / Minute", 13198.14942),
    unitRow(L"USgal/min", L"USgal/min", L"US Gallon / Minute", 15850.323120000001),
    unitRow(L"UKgal/s", L"UKgal/s", L"UK Gallon / Second", 219.969157),
    unitRow(L"USgal/s", L"USgal/s", L"US Gallon / Second", 264.172052),
};

} // namespace

// Gives access to the shared model without a copy. The reference stays usable until static objects
// are destroyed at program exit. Code that wants to add or change units needs a model of its own,
// filled by fillBuiltinUnits.
const UnitsModel& builtinUnits()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together: the others wait for it. If it throws, the next call tries again. Nothing reached
    // from the fill may call builtinUnits, as re-entering the initialisation of a static is
    // undefined behaviour. Names are translated at this point, so the shared model keeps whatever
    // translate returned on the first call.
    static const UnitsModel model = [] {
        // A non-const local is needed because fillBuiltinUnits writes through its parameter, while
        // the static it initialises is const.
        UnitsModel filled;
        fillBuiltinUnits(filled);
        return filled;
    }();
    return model;
}

// Can be called again on the same model: since the old content goes first, a second call rebuilds
// the built-in set instead of adding to it. Names are translated afresh each time, unlike those in
// the shared model.
void fillBuiltinUnits(UnitsModel& model)
{
    // Must come before the loop. Whatever the caller had put in the model goes too, so units
    // loaded from XML have to be added after this call, not before.
    model.clear();
    // The quantity that unit rows are currently added to. It is null until the first quantity row,
    // which is why the table has to begin with one: a unit row ahead of it would be added through
    // a null pointer.
    UnitQuantity* quantity = nullptr;
    for (const BuiltinRow& row : BuiltinTable) {
        if (row.isQuantity) {
            // The pointer is kept for all the unit rows that follow, so the quantity need not be
            // looked up again for each. It is replaced at the next quantity row: after "angle"
            // come "rad", "deg" and "rev", then "angular_accel" takes over.
            quantity = model.addQuantity(row.id, translate(row.name));
            continue;
        }
        // The order here is name, symbol, id, the reverse of the order in the table row. For
        // square metres that is "Square Metres", L"m²", "m2". The id is the bare unit text without
        // its quantity.
        Unit unit(translate(row.name), row.symbol, row.id, row.m, row.c);
        for (const wchar_t* alias : row.aliases) {
            // Each slot is tested by itself, so the loop does not rely on the first being filled
            // before the second. Without the test, a row with no alias would try to make a text
            // from a null pointer.
            if (alias != nullptr)
                unit.aliases.emplace_back(alias);
        }
        // Comes after the aliases so that the unit is complete when handed over. Units go in by
        // table order, which puts the root, with m 1 and c 0, ahead of the units measured against
        // it.
        quantity->addUnit(unit);
    }
}

} // namespace kelm::units
