#pragma once
// Runs work as a user that file permissions apply to: root writes and removes any file.
#include <functional>
#include <string>

namespace orlenta::testing {

// Runs `work` in a child process as the user "nobody" when the tests run as root (the folders
// it needs must be open to that user), else in place; answers what it returned.
std::string as_plain_user(const std::function<std::string()>& work);

}  // namespace orlenta::testing
