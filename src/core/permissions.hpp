#pragma once
// Which shell operations a window's page may call. The program's own commands are not subject to
// these grants; any page of any window may call them.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace orlenta {

struct Grants {
    std::vector<std::string> window_patterns;  // "*" matches any run of characters
    std::set<std::string, std::less<>> operations;
};

// The one grant set of the program, covering every window it opens.
Grants default_grants();

// "*" matches any run of characters (also none); everything else matches itself.
bool label_matches(std::string_view pattern, std::string_view label);

// The operation a call asks for, as the grants name it: closing a window with "force" destroys it
// without its close request (the console's quit guard), so it is "window.destroy".
std::string_view granted_operation(std::string_view operation, const Json& args);

// True when the operation is granted and the label matches one of the patterns.
bool operation_allowed(const Grants& grants, std::string_view label, std::string_view operation);

}  // namespace orlenta
