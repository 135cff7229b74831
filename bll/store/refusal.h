// Refusals of the business logic: a write the rules or the schema's
// constraints do not allow. The operation's writes are rolled back and the
// response carries "BllError" and the texts set here.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/variant.h"

namespace pelta::bll {

// Refusal codes answered as "BllError".
namespace bllerr {
inline constexpr int32_t DuplicateCode = 10;
inline constexpr int32_t DuplicateName = 11;
inline constexpr int32_t ConcurrentChange = 18;
inline constexpr int32_t ExistingLinks = 19;
inline constexpr int32_t DuplicateValues = 20;
inline constexpr int32_t NoRights = 24;
// The database could not be written: locked by another process past the
// wait, or open for reading only. Nothing was written; "BllSqlError" has
// the engine's message.
inline constexpr int32_t DatabaseLocked = 9001;
inline constexpr int32_t DatabaseReadOnly = 9002;
}  // namespace bllerr

class Refusal : public std::exception {
public:
    explicit Refusal(int32_t code) : code_(code) {}
    Refusal& with(std::string name, Variant value) {
        props_.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    int32_t code() const noexcept { return code_; }
    const std::vector<std::pair<std::string, Variant>>& properties() const noexcept {
        return props_;
    }
    const char* what() const noexcept override { return "business-logic refusal"; }

private:
    int32_t code_;
    std::vector<std::pair<std::string, Variant>> props_;
};

}  // namespace pelta::bll
