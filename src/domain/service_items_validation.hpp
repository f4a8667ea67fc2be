#pragma once
// The service header as the web UI sends it, and the checks every write of a service passes
// before anything reaches the database. Each check gives its first failure as one Spanish message.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "domain/service_items.hpp"

namespace orlenta::service_items {

// Texts are kept exactly as sent; trimming happens in the checks (for the test only) and at storage.
struct ServiceInput {
    std::string name;
    std::optional<std::string> date;  // "AAAA-MM-DD"
    std::optional<std::string> default_theme;
    std::optional<std::string> notes;
    bool operator==(const ServiceInput&) const = default;
};

// The first failing check's message; the repository turns it into its own error.
using CheckResult = std::expected<void, std::string>;

CheckResult validate_service_input(const ServiceInput& input);
CheckResult validate_items(const std::vector<ItemRecord>& items);

}  // namespace orlenta::service_items
