// What start-up loads before the main frame builds its registry, for the tests that build the
// real one: the built-in help document, once per process (a second load would only merge the
// same texts).
#pragma once

namespace actions_test {

void loadShippedHelp();

} // namespace actions_test
