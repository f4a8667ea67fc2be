#pragma once
// Zip entry names from other machines, judged on their raw bytes.
#include <optional>
#include <string>
#include <string_view>

namespace orlenta::zip_names {

// The entry name as a safe relative path ("a/b"): backslashes read as separators, "." and empty
// pieces dropped, ".." folded into its parent. None when the name holds a NUL or another control
// byte, is absolute, starts with a drive letter, climbs above the root or is empty.
std::optional<std::string> safe_relative_path(std::string_view raw);

}  // namespace orlenta::zip_names
