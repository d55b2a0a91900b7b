// Display formulas with what the display must compute for them: the formula, its stored terms
// ("in" an input, {x} a constant), input values and the value of the tree read with
// precedence. A reader of stored terms that follows the display's rules must compute the value.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace test {

struct DisplayFormulaCase
{
    std::string formula;
    std::string terms;
    std::vector<double> inputs;
    double value;
};

inline const std::vector<DisplayFormulaCase>& displayFormulaCases()
{
    static const std::vector<DisplayFormulaCase> cases = {
        {"2 + 3 * 4", "{14}", {}, 14},
        {"$1 + $2 * $3", "in 1 5 in 3 in 6", {2, 3, 4}, 14},
        {"$1 / ($2 * $3)", "in 4 5 in 3 in 6", {24, 3, 4}, 2},
        {"--$1", "2 5 2 in 6", {5}, 5},
        {"$1 - $2 - $3", "in 2 in 2 in", {10, 3, 2}, 5},
        {"$1 - ($2 + $3)", "in 2 5 in 1 in 6", {10, 3, 2}, 5},
        {"3 * ($1 ** 2)", "{3} 3 5 in 18 5 {2} 6 6", {2}, 12},
        {"3 * $1 ** 2", "{3} 3 in 18 5 {2} 6", {2}, 36},
        {"$1 * -$2", "in 3 5 2 in 6", {3, 4}, -12},
        {"-$1 * 2", "2 in 3 {2}", {3}, -6},
        {"-($1 + $2)", "2 5 in 1 in 6", {3, 4}, -7},
        {"($1 * 2) ** 2", "in 3 {2} 18 5 {2} 6", {3}, 36},
        {"$1 ** ($2 + 1)", "in 18 5 in 1 {1} 6", {2, 2}, 8},
        {"max($1, 2) - min($2, $3, 1)", "26 5 in 7 {2} 6 2 25 5 in 7 in 7 {1} 6", {1, 5, 0.5}, 1.5},
        {"clamp($1, 0, 10)", "25 5 {10} 7 26 5 {0} 7 in 6 6", {12}, 10},
        {"!$1", "{1} 2 25 5 23 5 in 6 3 {1.79769e+308} 7 {1} 6", {0}, 1},
        {"$1 > $2", "26 5 25 5 5 in 2 in 6 3 {1.79769e+308} 7 {1} 6 7 {0} 6", {3, 2}, 1},
        {"sqrt($1) + sin(0)", "21 5 in 6 1 19 5 {0} 6", {16}, 4},
    };
    return cases;
}

} // namespace test
