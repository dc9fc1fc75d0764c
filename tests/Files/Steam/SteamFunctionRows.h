// The steam_* family as a table: each built-in's name in the order of
// registration, its registered argument count, its answer while the store
// layer is off, and whether it answers from the layer while the layer is on.
// Shared by the in-process tests and the demo program's test.
#pragma once

#include <cstdint>
#include <string>

namespace steamtest {

// The table pairs each steam_* built-in with its argument count and the answer it gives while the
// store layer is off, so a test can walk the whole family in one loop. Off names the kind and
// value of that answer, kRows assigns one to every built-in, and OffText turns it into the text
// the store demo prints after the name. For example, the row for steam_file_read holds kText, so
// its demo line reads "steam_file_read string []". Nothing here calls a built-in or holds state.
// Because the rows follow registration order, a built-in added to the family needs its row at the
// same position.
enum class Off { kMinusOne, kZero, kText, kInt64, kUndefined };

// A row is filled by position in kRows, so the order of these fields must stay name, count, off,
// live. Swapping count with another field would change the meaning of the whole table.
struct Row {
    // The full registered name, including the "steam_" prefix. The demo stops its walk over the
    // registered functions at the first name without that prefix.
    const char* name;
    // The exact number of arguments, not a minimum. The demo passes this many zeros, so
    // steam_publish_workshop_file with 4 is called with four real 0 values and steam_initialised
    // with none.
    int32_t count;
    // The kind matters as much as the number: kMinusOne is a real and kInt64 a 64-bit integer,
    // though both hold -1. The demo prints them as "real -1" and "int64 -1", so a row with the
    // wrong one of the two would not match the output.
    Off off;
    bool live;  // answers from the layer while it is on
};

// In the order of registration.
inline const Row kRows[] = {
    {"steam_activate_overlay", 1, Off::kMinusOne, true},
    {"steam_is_overlay_enabled", 0, Off::kMinusOne, true},
    {"steam_is_overlay_activated", 0, Off::kMinusOne, true},
    {"steam_get_persona_name", 0, Off::kText, true},
    {"steam_initialised", 0, Off::kZero, true},
    {"steam_is_cloud_enabled_for_app", 0, Off::kMinusOne, true},
    {"steam_is_cloud_enabled_for_account", 0, Off::kMinusOne, true},
    {"steam_file_persisted", 1, Off::kMinusOne, true},
    {"steam_get_quota_total", 0, Off::kMinusOne, true},
    {"steam_get_quota_free", 0, Off::kMinusOne, true},
    {"steam_file_write", 3, Off::kMinusOne, true},
    {"steam_file_write_file", 2, Off::kMinusOne, true},
    {"steam_file_read", 1, Off::kText, true},
    {"steam_file_delete", 1, Off::kMinusOne, true},
    {"steam_file_exists", 1, Off::kMinusOne, true},
    {"steam_file_size", 1, Off::kMinusOne, true},
    {"steam_file_share", 1, Off::kMinusOne, true},
    {"steam_publish_workshop_file", 4, Off::kMinusOne, true},
    {"steam_is_screenshot_requested", 0, Off::kMinusOne, true},
    {"steam_send_screenshot", 3, Off::kMinusOne, true},
    {"steam_is_user_logged_on", 0, Off::kMinusOne, true},
    {"steam_get_user_steam_id", 0, Off::kInt64, true},
    {"steam_current_game_language", 1, Off::kText, true},
    {"steam_available_languages", 1, Off::kText, true},
    {"steam_activate_overlay_browser", 1, Off::kZero, true},
    {"steam_activate_overlay_user", 2, Off::kZero, true},
    {"steam_activate_overlay_store", 1, Off::kZero, true},
    {"steam_get_user_persona_name", 1, Off::kZero, true},
    {"steam_set_achievement", 1, Off::kMinusOne, true},
    {"steam_get_achievement", 1, Off::kMinusOne, true},
    {"steam_clear_achievement", 1, Off::kMinusOne, true},
    {"steam_set_stat_int", 2, Off::kMinusOne, true},
    {"steam_set_stat_float", 2, Off::kMinusOne, true},
    {"steam_set_stat_avg_rate", 3, Off::kMinusOne, true},
    {"steam_get_stat_int", 1, Off::kMinusOne, true},
    {"steam_get_stat_float", 1, Off::kMinusOne, true},
    {"steam_get_stat_avg_rate", 1, Off::kMinusOne, true},
    {"steam_reset_all_stats", 0, Off::kUndefined, true},
    {"steam_reset_all_stats_achievements", 0, Off::kUndefined, true},
    {"steam_stats_ready", 0, Off::kMinusOne, true},
    {"steam_create_leaderboard", 3, Off::kMinusOne, true},
    {"steam_upload_score", 2, Off::kMinusOne, true},
    {"steam_download_scores_around_user", 3, Off::kMinusOne, true},
    {"steam_download_scores", 3, Off::kMinusOne, true},
    {"steam_download_friends_scores", 1, Off::kMinusOne, true},
    {"steam_upload_score_buffer", 3, Off::kMinusOne, true},
    {"steam_get_app_id", 0, Off::kMinusOne, true},
    {"steam_get_user_account_id", 0, Off::kMinusOne, true},
    {"steam_ugc_download", 2, Off::kMinusOne, true},
    {"steam_ugc_create_item", 2, Off::kMinusOne, true},
    {"steam_ugc_start_item_update", 2, Off::kUndefined, true},
    {"steam_ugc_set_item_title", 2, Off::kMinusOne, true},
    {"steam_ugc_set_item_description", 2, Off::kMinusOne, true},
    {"steam_ugc_set_item_visibility", 2, Off::kMinusOne, true},
    {"steam_ugc_set_item_tags", 2, Off::kMinusOne, true},
    {"steam_ugc_set_item_content", 2, Off::kMinusOne, true},
    {"steam_ugc_set_item_preview", 2, Off::kMinusOne, true},
    {"steam_ugc_submit_item_update", 2, Off::kMinusOne, true},
    {"steam_ugc_get_item_update_progress", 2, Off::kMinusOne, true},
    {"steam_ugc_subscribe_item", 1, Off::kMinusOne, true},
    {"steam_ugc_unsubscribe_item", 1, Off::kMinusOne, true},
    {"steam_ugc_num_subscribed_items", 0, Off::kMinusOne, true},
    {"steam_ugc_get_subscribed_items", 1, Off::kMinusOne, true},
    {"steam_ugc_get_item_install_info", 2, Off::kMinusOne, true},
    {"steam_ugc_get_item_update_info", 2, Off::kMinusOne, true},
    {"steam_ugc_request_item_details", 2, Off::kMinusOne, true},
    {"steam_ugc_create_query_user", 4, Off::kInt64, true},
    {"steam_ugc_create_query_user_ex", 7, Off::kInt64, true},
    {"steam_ugc_create_query_all", 3, Off::kInt64, true},
    {"steam_ugc_create_query_all_ex", 5, Off::kInt64, true},
    {"steam_ugc_query_set_cloud_filename_filter", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_match_any_tag", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_search_text", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, Off::kMinusOne, true},
    {"steam_ugc_query_add_required_tag", 2, Off::kMinusOne, true},
    {"steam_ugc_query_add_excluded_tag", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_return_long_description", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_return_total_only", 2, Off::kMinusOne, true},
    {"steam_ugc_query_set_allow_cached_response", 2, Off::kMinusOne, true},
    {"steam_ugc_send_query", 1, Off::kMinusOne, true},
};

// An answer as the store demo program prints it: "real <%g>", "string
// [<text>]", "int64 <%lld>" or "undefined".
inline std::string OffText(Off off) {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when Off gains a value. The strings must match the demo's output byte for byte,
    // including the space after the kind.
    switch (off) {
        case Off::kMinusOne:
            return "real -1";
        case Off::kZero:
            return "real 0";
        // The brackets show that the answer is a string with nothing in it, which a bare "string "
        // would leave hard to tell from a cut-off line.
        case Off::kText:
            return "string []";
        case Off::kInt64:
            return "int64 -1";
        // Leaving the switch reaches the shared return below, which also gives the function a
        // result for a value outside the enumerators.
        case Off::kUndefined:
            break;
    }
    return "undefined";
}

}  // namespace steamtest
