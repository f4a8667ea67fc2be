/*
 * Handlers call from_db inside the connection callback and list_reply on what comes out of it, so
 * storage errors become AppError first and CallError last.
 */
#pragma once
// Shared by the alert and lower-third handlers: database results and check refusals as replies.
#include <expected>
#include <string>

#include "core/app_state.hpp"
#include "core/dispatcher.hpp"
#include "db/sqlite.hpp"

namespace orlenta::commands::overlays {

template <class T>
AppResult<T> from_db(db::DbResult<T> result) {
    if (!result) return std::unexpected(AppError::message(result.error().message));
    // For a void result `{}` is the success value; there is nothing to dereference.
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

inline AppError refusal(std::string text) { return AppError::message(std::move(text)); }

template <class T>
CallResult list_reply(AppResult<std::vector<T>> rows) {
    if (!rows) return std::unexpected(CallError(std::move(rows).error()));
    // Starts as an array so that no rows answer [] and not null.
    Json out = Json::array();
    for (const auto& row : *rows) out.push_back(orlenta::overlays::to_json(row));
    return out;
}

}  // namespace orlenta::commands::overlays
