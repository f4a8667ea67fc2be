#pragma once

#include <string>

namespace orlenta {

// A random UUID version 4 in its 36-character lower-case form.
std::string new_uuid_v4();

}  // namespace orlenta
