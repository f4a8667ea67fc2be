/*
 * Checks how RecordReader turns JSON into a ServiceInput and which message it throws for input of
 * the wrong shape.
 */
#include <gtest/gtest.h>

#include "commands/services/service_commands.hpp"

namespace orlenta::service_items {
namespace {

TEST(ServiceValidation, ServiceInputReader) {
    auto input = RecordReader<ServiceInput>::read(
        Json::parse(R"({"name":" A ","date":null,"notes":"","extra":1})"));
    // The reader neither trims nor validates: the spaces and the empty notes stay, while a null or
    // missing optional member becomes nullopt.
    EXPECT_EQ(input, (ServiceInput{" A ", std::nullopt, std::nullopt, ""}));
    auto refused = [](const char* text) {
        try {
            RecordReader<ServiceInput>::read(Json::parse(text));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        // An empty result means that the reader accepted the input.
        return std::string();
    };
    EXPECT_EQ(refused(R"({"date":null})"), "missing field `name`");
    EXPECT_EQ(refused(R"({"name":null})"), "invalid type: null, expected a string");
    EXPECT_EQ(refused(R"({"name":"a","notes":3})"), "invalid type: integer `3`, expected a string");
    EXPECT_EQ(refused(R"("a")"), "invalid type: string \"a\", expected struct ServiceInput");
}

}  // namespace
}  // namespace orlenta::service_items
