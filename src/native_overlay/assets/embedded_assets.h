// The pictures compiled into the program: hero portraits ("npc_dota_hero_<name>"), rank medals
// ("rank_1".."rank_8", "rank_8b", "rank_8c"), star badges ("stars_1".."stars_5") and the
// overlay's application icon. The hero, medal and star files are the page's own images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orlu::native_overlay {

inline constexpr std::string_view kAppIconKey = "__orlu_app_icon";

// The bytes under `key`, matched exactly (case included); used in place, never copied.
std::optional<std::span<const std::uint8_t>> embedded_asset_bytes(std::string_view key);

// Every key in the table, sorted.
std::span<const std::string_view> embedded_asset_keys();

}  // namespace orlu::native_overlay
