#pragma once
// Faults another program can put into a settings store from outside.
#include <string>

namespace bs::test {

// A trigger of another program's with its own constraint on the settings table: every
// commit holding `key` fails as a whole until it is lifted. False with a test failure
// when the store cannot be changed.
bool BlockSettingsKey(const std::string& path, const std::string& key, bool blocked);

}  // namespace bs::test
