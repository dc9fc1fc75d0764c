/*
 * Keeps a growing table that maps names to script values and answers lookups by exact name, by
 * name ignoring case, or by index. Static row tables and numbered runs supply the engine's entries
 * as reals, while texts from the game are parsed into a real or a string; both routes end in
 * Code_Constant_Add, which appends and never replaces. Lookups by name go through Find, and
 * Code_Constant_Resolve asks the installed asset finders before it turns to the table.
 * Code_Constant_Init empties the table before filling it, so it has to run before the game's
 * constants are added. The table, its count and the finders are plain file-level state with no
 * locking.
 */
#include "Files/Code/Code_Constant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

// Parallel arrays, each grown by one entry per addition (growth is
// zero-filled, and a zero value is the real 0).
char** g_names = nullptr;
// Entry i belongs to g_names[i]; the two arrays must grow and be released together, or names and
// values fall out of step.
RValue* g_values = nullptr;
// Entries in use. Code_Constant_Add raises it only after both the name and the value of the new
// entry are stored.
int32_t g_count = 0;

// All members are null until Code_Constant_SetAssetFinders runs; Code_Constant_Resolve then finds
// no assets and goes straight to the constants.
ConstantAssetFinders g_finders{};

// One engine constant. The value is a double, so a row can only produce a real; string constants
// enter the table through Code_Constant_Add or Code_Constant_AddExtension.
struct Row {
    const char* name;
    double value;
};

// Takes the array by reference so that N comes from the table itself: a row can be added to or
// removed from a family without changing a count elsewhere.
template <size_t N>
void AddRows(const Row (&rows)[N]) {
    // Rows are appended in the order written, which is also the order seen through
    // Code_Constant_NameAt and Code_Constant_ValueAt.
    for (const Row& r : rows) Code_Constant_AddReal(r.name, r.value);
}

// prefix<first> .. prefix<last> with consecutive values from value.
void AddNumbered(const char* prefix, int first, int last, double value) {
    // One buffer serves every name of the run, which works because Code_Constant_Add stores its
    // own duplicate. The size is ample for the prefixes used below; a longer name would be cut off
    // by snprintf.
    char name[64];
    // last is included, and value is the local copy of the parameter, raised in step with i. For
    // ("vk_f", 1, 12, 112) the run starts with vk_f1 = 112 and ends with vk_f12 = 123.
    for (int i = first; i <= last; ++i, value += 1.0) {
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        Code_Constant_AddReal(name, value);
    }
}

// Written out instead of using isalpha so that the answer does not depend on the C locale and
// bytes of 0x80 and above never count as letters.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Changes only A to Z; other bytes, including those of multi-byte characters, come back as they
// are, so case is ignored for ASCII letters alone.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares byte by byte and stops at the first difference or at the end of the shorter name.
// Neither argument may be null; Find checks the name it is given first.
bool EqualsNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    // At least one string has ended here, so the two are equal only if both have. "c_re" against
    // "c_red" compares the terminator with 'd' and gives false.
    return *a == *b;
}

// A decimal literal with optional sign, fraction and exponent, and nothing
// else (surrounding blanks allowed).
bool PlainNumber(const char* text, double* out) {
    // Blanks are the bytes 1 to 32, so tabs and line ends count too. The cast to unsigned char
    // matters: where char is signed, bytes from 0x80 up would be negative and would pass as
    // blanks.
    const char* p = text;
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
    // The number proper begins here, at the sign if there is one; the leading blanks stay out of
    // the span.
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // Set by a digit on either side of the point, so "5." and ".5" both pass while "." or a lone
    // sign does not.
    bool digits = false;
    while (IsAsciiDigit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (IsAsciiDigit(*p)) ++p, digits = true;
    }
    // Refuses empty and blank text, as well as words such as "inf" and "nan", which strtod alone
    // would accept.
    if (!digits) return false;
    // The exponent is read through a separate pointer, and p moves past it only once a digit has
    // been seen. "-12.5e3" gives -12500, while "1e" and "1e+" are refused as a whole.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (!IsAsciiDigit(*e)) return false;
        while (IsAsciiDigit(*e)) ++e;
        p = e;
    }
    // One past the last character of the number, remembered before the trailing blanks are
    // skipped.
    const char* end = p;
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
    // Anything left over means the text is not a plain number: "0x10" stops at 'x' and "2+3" at
    // '+'. out is left untouched on every false return.
    if (*p != '\0') return false;
    // strtod reads exactly the span checked above (the grammar is a subset
    // of what it accepts).
    std::string span(start, end);
    *out = std::strtod(span.c_str(), nullptr);
    return true;
}

// "text" or 'text' with no quote of the same kind inside; escapes are kept as
// written.
bool StringLiteral(const char* text, std::string* out) {
    // Leading blanks are skipped by the same rule as in PlainNumber; text that is empty or all
    // blanks ends at the terminator and fails the quote test below.
    const char* p = text;
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
    const char quote = *p;
    if (quote != '"' && quote != '\'') return false;
    // Takes the first quote of the same kind, so the other kind may appear inside: "it's" in
    // double quotes gives it's. A backslash does not protect a quote, so the literal ends there as
    // well.
    const char* close = std::strchr(p + 1, quote);
    if (close == nullptr) return false;
    const char* rest = close + 1;
    while (*rest != '\0' && static_cast<unsigned char>(*rest) <= 32) ++rest;
    // Only blanks may follow the closing quote. An expression such as "a" + "b" closes after a,
    // meets the plus sign and is refused.
    if (*rest != '\0') return false;
    // Copies what lies between the quotes, without them; two quotes side by side give an empty
    // string and still count as a literal.
    out->assign(p + 1, close);
    return true;
}

// ------------------------------------------------------------- the families

const Row kInstanceKeywords[] = {{"self", -1},  {"other", -2},  {"all", -3},
                                 {"noone", -4}, {"global", -5}, {"local", -7}};

// pi as the single-precision value widened: 3.1415927410125732.
const Row kLogic[] = {{"true", 1}, {"false", 0}, {"pi", static_cast<double>(3.14159265358979323846f)}};

// Numbered from 1, so 0 stands for none of these.
const Row kPrimitives[] = {{"pr_pointlist", 1},    {"pr_linelist", 2},      {"pr_linestrip", 3},
                           {"pr_trianglelist", 4}, {"pr_trianglestrip", 5}, {"pr_trianglefan", 6}};

// 0x00BBGGRR.
const Row kColours[] = {{"c_aqua", 16776960},    {"c_black", 0},      {"c_blue", 16711680},   {"c_dkgray", 4210752},
                        {"c_fuchsia", 16711935}, {"c_gray", 8421504}, {"c_green", 32768},     {"c_lime", 65280},
                        {"c_ltgray", 12632256},  {"c_maroon", 128},   {"c_navy", 8388608},    {"c_olive", 32896},
                        {"c_purple", 8388736},   {"c_red", 255},      {"c_silver", 12632256}, {"c_teal", 8421376},
                        {"c_white", 16777215},   {"c_yellow", 65535}, {"c_orange", 4235519}};

// There is no bm_inv_dest_color.
const Row kBlendModes[] = {{"bm_normal", 0},
                           {"bm_add", 1},
                           {"bm_max", 2},
                           {"bm_subtract", 3},
                           {"bm_zero", 1},
                           {"bm_one", 2},
                           {"bm_src_color", 3},
                           {"bm_src_colour", 3},
                           {"bm_inv_src_color", 4},
                           {"bm_inv_src_colour", 4},
                           {"bm_src_alpha", 5},
                           {"bm_inv_src_alpha", 6},
                           {"bm_dest_alpha", 7},
                           {"bm_inv_dest_alpha", 8},
                           {"bm_dest_color", 9},
                           {"bm_dest_colour", 9},
                           {"bm_inv_dest_colour", 10},
                           {"bm_src_alpha_sat", 11}};

// Each value above 0 is a single bit, so a sum keeps its parts apart: 1 + 16 = 17 is se_chorus
// with se_reverb.
const Row kSoundEffects[] = {{"se_none", 0},   {"se_chorus", 1},  {"se_echo", 2},        {"se_flanger", 4},
                             {"se_gargle", 8}, {"se_reverb", 16}, {"se_compressor", 32}, {"se_equalizer", 64}};

// One prefix covers separate sets whose values overlap. fa_center, fa_middle and fa_readonly are
// all 1, so a value cannot be turned back into a name. The horizontal and vertical alignments each
// run from 0 to 2, while the attributes are single bits from 1 to 32.
const Row kAlignmentAndAttributes[] = {{"fa_left", 0},    {"fa_center", 1},   {"fa_right", 2},      {"fa_top", 0},
                                       {"fa_middle", 1},  {"fa_bottom", 2},   {"fa_readonly", 1},   {"fa_hidden", 2},
                                       {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16}, {"fa_archive", 32}};

// mb_any is negative, so code that uses a button value as an index has to handle it separately.
const Row kMouseButtons[] = {{"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3}};

// Windows virtual-key codes.
const Row kKeysHead[] = {{"vk_nokey", 0},        {"vk_anykey", 1},    {"vk_enter", 13},   {"vk_return", 13},
                         {"vk_shift", 16},       {"vk_control", 17},  {"vk_alt", 18},     {"vk_escape", 27},
                         {"vk_space", 32},       {"vk_backspace", 8}, {"vk_tab", 9},      {"vk_pause", 19},
                         {"vk_printscreen", 44}, {"vk_left", 37},     {"vk_right", 39},   {"vk_up", 38},
                         {"vk_down", 40},        {"vk_home", 36},     {"vk_end", 35},     {"vk_delete", 46},
                         {"vk_insert", 45},      {"vk_pageup", 33},   {"vk_pagedown", 34}};
// Kept apart from kKeysHead so that the function and numpad keys can be registered in between. The
// left and right modifiers alternate in value (vk_lshift 160, vk_rshift 161, vk_lcontrol 162),
// although the rows list the left ones first.
const Row kKeysTail[] = {{"vk_divide", 111},  {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107},
                         {"vk_decimal", 110}, {"vk_lshift", 160},   {"vk_lcontrol", 162}, {"vk_lalt", 164},
                         {"vk_rshift", 161},  {"vk_rcontrol", 163}, {"vk_ralt", 165}};

// Continues the run that AddNumbered makes for gp_face1 to gp_face4, 32769 to 32772; the first row
// here therefore has to be 32773.
const Row kGamepadTail[] = {
    {"gp_shoulderl", 32773}, {"gp_shoulderr", 32774}, {"gp_shoulderlb", 32775}, {"gp_shoulderrb", 32776},
    {"gp_select", 32777},    {"gp_start", 32778},     {"gp_stickl", 32779},     {"gp_stickr", 32780},
    {"gp_padu", 32781},      {"gp_padd", 32782},      {"gp_padl", 32783},       {"gp_padr", 32784},
    {"gp_axislh", 32785},    {"gp_axislv", 32786},    {"gp_axisrh", 32787},     {"gp_axisrv", 32788}};

// The rows are not in value order: ev_step is 3 and ev_alarm is 2, ev_collision is 4 and comes
// after ev_mouse. The number in the row counts, not its position.
const Row kEventTypes[] = {{"ev_create", 0},   {"ev_destroy", 1},  {"ev_step", 3},       {"ev_alarm", 2},
                           {"ev_keyboard", 5}, {"ev_mouse", 6},    {"ev_collision", 4},  {"ev_other", 7},
                           {"ev_draw", 8},     {"ev_keypress", 9}, {"ev_keyrelease", 10}};
// This table, the two joystick tables, their button runs and kGlobalMouseEvents share one range of
// numbers without overlap, from 0 to 61 with gaps. A new entry must use a number that none of them
// has taken.
const Row kMouseEvents[] = {{"ev_left_button", 0},    {"ev_right_button", 1},   {"ev_middle_button", 2},
                            {"ev_no_button", 3},      {"ev_left_press", 4},     {"ev_right_press", 5},
                            {"ev_middle_press", 6},   {"ev_left_release", 7},   {"ev_right_release", 8},
                            {"ev_middle_release", 9}, {"ev_mouse_enter", 10},   {"ev_mouse_leave", 11},
                            {"ev_global_press", 12},  {"ev_global_release", 13}};
// The directions take 16 to 19 and the buttons, added by AddNumbered, 21 to 28; 20 is given no
// name.
const Row kJoystick1[] = {
    {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18}, {"ev_joystick1_down", 19}};
// The same layout as the first joystick, moved up by 15: directions 31 to 34, buttons 36 to 43.
const Row kJoystick2[] = {
    {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33}, {"ev_joystick2_down", 34}};
// Three groups of three, each in the order left, right, middle: held buttons from 50, presses from
// 53, releases from 56. ev_global_middle_press is thus 50 + 3 + 2 = 55. The wheel starts at 60,
// leaving 59 without a name.
const Row kGlobalMouseEvents[] = {
    {"ev_global_left_button", 50},  {"ev_global_right_button", 51},  {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53},   {"ev_global_right_press", 54},   {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56}, {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60},      {"ev_mouse_wheel_down", 61}};
// A numbering of its own that starts again at 0. It must stop at 9, because the ev_user run in
// Code_Constant_Init takes 10 to 25.
const Row kOtherEvents[] = {{"ev_outside", 0},       {"ev_boundary", 1},      {"ev_game_start", 2},
                            {"ev_game_end", 3},      {"ev_room_start", 4},    {"ev_room_end", 5},
                            {"ev_no_more_lives", 6}, {"ev_animation_end", 7}, {"ev_end_of_path", 8},
                            {"ev_no_more_health", 9}};
// Entries of different sets, placed here to follow the ev_user run: the three ev_step_ values
// count from 0 by themselves, and ev_close_button and ev_gui lie above the user events.
const Row kEventsTail[] = {
    {"ev_close_button", 30}, {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2}, {"ev_gui", 64}};

const Row kValueTypes[] = {{"ty_real", 0}, {"ty_string", 1}};
// Held in its own table because it is the one family that Code_Constant_Init may leave out.
const Row kCallingConventions[] = {{"dll_cdecl", 0}, {"dll_stdcall", 1}};

// There is no -5.
const Row kCursors[] = {{"cr_default", 0},     {"cr_none", -1},      {"cr_arrow", -2},      {"cr_cross", -3},
                        {"cr_beam", -4},       {"cr_size_nesw", -6}, {"cr_size_ns", -7},    {"cr_size_nwse", -8},
                        {"cr_size_we", -9},    {"cr_uparrow", -10},  {"cr_hourglass", -11}, {"cr_drag", -12},
                        {"cr_nodrop", -13},    {"cr_hsplit", -14},   {"cr_vsplit", -15},    {"cr_multidrag", -16},
                        {"cr_sqlwait", -17},   {"cr_no", -18},       {"cr_appstart", -19},  {"cr_help", -20},
                        {"cr_handpoint", -21}, {"cr_size_all", -22}};

const Row kParticleShapes[] = {{"pt_shape_pixel", 0},  {"pt_shape_disk", 1},       {"pt_shape_square", 2},
                               {"pt_shape_line", 3},   {"pt_shape_star", 4},       {"pt_shape_circle", 5},
                               {"pt_shape_ring", 6},   {"pt_shape_sphere", 7},     {"pt_shape_flare", 8},
                               {"pt_shape_spark", 9},  {"pt_shape_explosion", 10}, {"pt_shape_cloud", 11},
                               {"pt_shape_smoke", 12}, {"pt_shape_snow", 13}};

// Five sets in one table, each starting again at 0: distribution, shape, force, deflection and
// change. The ps_shape_ values are unrelated to the pt_shape_ values above; ps_shape_line is 3
// only by its place in its own set.
const Row kParticleSystems[] = {{"ps_distr_linear", 0},    {"ps_distr_gaussian", 1},   {"ps_distr_invgaussian", 2},
                                {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1},    {"ps_shape_diamond", 2},
                                {"ps_shape_line", 3},      {"ps_force_constant", 0},   {"ps_force_linear", 1},
                                {"ps_force_quadratic", 2}, {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
                                {"ps_change_all", 0},      {"ps_change_shape", 1},     {"ps_change_motion", 2}};

const Row kEffects[] = {{"ef_explosion", 0}, {"ef_ring", 1},    {"ef_ellipse", 2}, {"ef_firework", 3},
                        {"ef_smoke", 4},     {"ef_smokeup", 5}, {"ef_star", 6},    {"ef_spark", 7},
                        {"ef_flare", 8},     {"ef_cloud", 9},   {"ef_rain", 10},   {"ef_snow", 11}};

const Row kDisplayOrientation[] = {{"display_landscape", 0},
                                   {"display_portrait", 1},
                                   {"display_landscape_flipped", 2},
                                   {"display_portrait_flipped", 3}};

// The angle and the motor speed swap their natural places.
const Row kPhysicsJoints[] = {{"phy_joint_anchor_1_x", 0},
                              {"phy_joint_anchor_1_y", 1},
                              {"phy_joint_anchor_2_x", 2},
                              {"phy_joint_anchor_2_y", 3},
                              {"phy_joint_reaction_force_x", 4},
                              {"phy_joint_reaction_force_y", 5},
                              {"phy_joint_reaction_torque", 6},
                              {"phy_joint_angle", 8},
                              {"phy_joint_motor_speed", 7},
                              {"phy_joint_motor_torque", 9},
                              {"phy_joint_max_motor_torque", 10},
                              {"phy_joint_translation", 11},
                              {"phy_joint_speed", 12},
                              {"phy_joint_motor_force", 13},
                              {"phy_joint_max_motor_force", 14},
                              {"phy_joint_length_1", 15},
                              {"phy_joint_length_2", 16},
                              {"phy_joint_damping_ratio", 17},
                              {"phy_joint_frequency", 18}};

// Single bits, meant to be combined: shapes with joints is 1 + 2 = 3, and all seven together give
// 127.
const Row kPhysicsDebug[] = {{"phy_debug_render_shapes", 1},
                             {"phy_debug_render_joints", 2},
                             {"phy_debug_render_coms", 4},
                             {"phy_debug_render_aabb", 8},
                             {"phy_debug_render_obb", 16},
                             {"phy_debug_render_core_shapes", 32},
                             {"phy_debug_render_collision_pairs", 64}};

// Three independent sets: the falloff models 0 to 6, the old and new system 0 and 1, and the
// channel layouts 0 to 2.
const Row kAudio[] = {{"audio_falloff_none", 0},
                      {"audio_falloff_inverse_distance", 1},
                      {"audio_falloff_inverse_distance_clamped", 2},
                      {"audio_falloff_linear_distance", 3},
                      {"audio_falloff_linear_distance_clamped", 4},
                      {"audio_falloff_exponent_distance", 5},
                      {"audio_falloff_exponent_distance_clamped", 6},
                      {"audio_old_system", 0},
                      {"audio_new_system", 1},
                      {"audio_mono", 0},
                      {"audio_stereo", 1},
                      {"audio_3d", 2}};

const Row kOverlayPages[] = {{"ov_friends", 0},  {"ov_community", 1}, {"ov_players", 2},
                             {"ov_settings", 3}, {"ov_gamegroup", 4}, {"ov_achievements", 5}};

// Two sets, lb_sort_ and lb_disp_, each with 0 as its none value.
const Row kLeaderboards[] = {{"lb_sort_none", 0},   {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
                             {"lb_disp_none", 0},   {"lb_disp_numeric", 1},   {"lb_disp_time_sec", 2},
                             {"lb_disp_time_ms", 3}};

// These names mix upper and lower case, so the kind of lookup matters: Code_Constant_Find needs
// "ugc_list_VotedUp" exactly, while Code_Constant_FindNoCase also accepts "ugc_list_votedup".
// Numbering restarts with each group of names.
const Row kWorkshop[] = {{"ugc_result_success", 1},
                         {"ugc_filetype_community", 0},
                         {"ugc_filetype_microtrans", 1},
                         {"ugc_visibility_public", 0},
                         {"ugc_visibility_friends_only", 1},
                         {"ugc_visibility_private", 2},
                         {"ugc_query_RankedByVote", 0},
                         {"ugc_query_RankedByPublicationDate", 1},
                         {"ugc_query_AcceptedForGameRankedByAcceptanceDate", 2},
                         {"ugc_query_RankedByTrend", 3},
                         {"ugc_query_FavoritedByFriendsRankedByPublicationDate", 4},
                         {"ugc_query_CreatedByFriendsRankedByPublicationDate", 5},
                         {"ugc_query_RankedByNumTimesReported", 6},
                         {"ugc_query_CreatedByFollowedUsersRankedByPublicationDate", 7},
                         {"ugc_query_NotYetRated", 8},
                         {"ugc_query_RankedByTotalVotesAsc", 9},
                         {"ugc_query_RankedByVotesUp", 10},
                         {"ugc_query_RankedByTextSearch", 11},
                         {"ugc_sortorder_CreationOrderDesc", 0},
                         {"ugc_sortorder_CreationOrderAsc", 1},
                         {"ugc_sortorder_TitleAsc", 2},
                         {"ugc_sortorder_LastUpdatedDesc", 3},
                         {"ugc_sortorder_SubscriptionDateDesc", 4},
                         {"ugc_sortorder_VoteScoreDesc", 5},
                         {"ugc_sortorder_ForModeration", 6},
                         {"ugc_list_Published", 0},
                         {"ugc_list_VotedOn", 1},
                         {"ugc_list_VotedUp", 2},
                         {"ugc_list_VotedDown", 3},
                         {"ugc_list_WillVoteLater", 4},
                         {"ugc_list_Favorited", 5},
                         {"ugc_list_Subscribed", 6},
                         {"ugc_list_UsedOrPlayed", 7},
                         {"ugc_list_Followed", 8},
                         {"ugc_match_Items", 0},
                         {"ugc_match_Items_Mtx", 1},
                         {"ugc_match_Items_ReadyToUse", 2},
                         {"ugc_match_Collections", 3},
                         {"ugc_match_Artwork", 4},
                         {"ugc_match_Videos", 5},
                         {"ugc_match_Screenshots", 6},
                         {"ugc_match_AllGuides", 7},
                         {"ugc_match_WebGuides", 8},
                         {"ugc_match_IntegratedGuides", 9},
                         {"ugc_match_UsableInGame", 10},
                         {"ugc_match_ControllerBindings", 11}};

const Row kTimeZones[] = {{"timezone_local", 0}, {"timezone_utc", 1}};

// The platform-services families, added after the engine's own.
const Row kOperatingSystems[] = {{"os_unknown", -1},
                                 {"os_win32", 0},
                                 {"os_windows", 0},
                                 {"os_macosx", 1},
                                 {"os_psp", 2},
                                 {"os_ios", 3},
                                 {"os_android", 4},
                                 {"os_symbian", 5},
                                 {"os_linux", 6},
                                 {"os_winphone", 7},
                                 {"os_tizen", 8},
                                 {"os_win8native", 9},
                                 {"os_wiiu", 10},
                                 {"os_3ds", 11},
                                 {"os_psvita", 12},
                                 {"os_bb10", 13},
                                 {"os_ps4", 14},
                                 {"os_xboxone", 15},
                                 {"os_ps3", 16},
                                 {"os_xbox360", 17},
                                 {"os_uwp", 18},
                                 {"os_amazon", 19},
                                 {"os_llvm_win32", 65536},
                                 {"os_llvm_macosx", 65537},
                                 {"os_llvm_psp", 65538},
                                 {"os_llvm_ios", 65539},
                                 {"os_llvm_android", 65540},
                                 {"os_llvm_symbian", 65541},
                                 {"os_llvm_linux", 65542},
                                 {"os_llvm_winphone", 65543}};
// device_tablet has the same value as device_ios_ipad, 2, so a comparison with one also matches
// the other.
const Row kDevices[] = {{"device_ios_unknown", -1}, {"device_ios_iphone", 0},      {"device_ios_iphone_retina", 1},
                        {"device_ios_ipad", 2},     {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4},
                        {"device_emulator", 256},   {"device_tablet", 2}};
const Row kBrowsers[] = {{"browser_not_a_browser", -1}, {"browser_unknown", 0}, {"browser_ie", 1},
                         {"browser_firefox", 2},        {"browser_chrome", 3},  {"browser_safari", 4},
                         {"browser_safari_mobile", 5},  {"browser_opera", 6},   {"browser_android_default", 7},
                         {"browser_windows_store", 8},  {"browser_tizen", 9},   {"browser_ie_mobile", 10}};
// Many small sets in one table, each with its own numbering. The starting points differ: asset_
// begins at -1 for unknown, ds_type_ at 1, and the achievement_ results run from 1002 to 1011.
const Row kServices[] = {{"of_challenge_win", 0},
                         {"of_challenge_lose", 1},
                         {"of_challenge_tie", 2},
                         {"leaderboard_type_number", 0},
                         {"leaderboard_type_time_mins_secs", 1},
                         {"achievement_our_info", 1002},
                         {"achievement_friends_info", 1003},
                         {"achievement_leaderboard_info", 1004},
                         {"achievement_achievement_info", 1005},
                         {"achievement_pic_loaded", 1006},
                         {"achievement_challenge_completed", 1007},
                         {"achievement_challenge_completed_by_remote", 1008},
                         {"achievement_challenge_received", 1009},
                         {"achievement_challenge_list_received", 1010},
                         {"achievement_challenge_launched", 1011},
                         {"achievement_filter_all_players", 0},
                         {"achievement_filter_friends_only", 1},
                         {"achievement_filter_favorites_only", 2},
                         {"achievement_type_achievement_challenge", 0},
                         {"achievement_type_achievement_score", 1},
                         {"asset_unknown", -1},
                         {"asset_object", 0},
                         {"asset_sprite", 1},
                         {"asset_sound", 2},
                         {"asset_room", 3},
                         {"asset_background", 4},
                         {"asset_path", 5},
                         {"asset_script", 6},
                         {"asset_font", 7},
                         {"asset_timeline", 8},
                         {"ds_type_map", 1},
                         {"ds_type_list", 2},
                         {"ds_type_stack", 3},
                         {"ds_type_queue", 4},
                         {"ds_type_grid", 5},
                         {"ds_type_priority", 6},
                         {"fb_login_default", 0},
                         {"fb_login_fallback_to_webview", 1},
                         {"fb_login_no_fallback_to_webview", 2},
                         {"fb_login_forcing_webview", 3},
                         {"fb_login_use_system_account", 4},
                         {"fb_login_forcing_safari", 5}};

// Grouped in one function so that these families stay together at the end of the engine's entries.
void AddPlatformServiceFamilies() {
    AddRows(kOperatingSystems);
    AddRows(kDevices);
    AddRows(kBrowsers);
    AddRows(kServices);
}

// The one search behind every lookup by name. It returns an index into both arrays, or -1 for a
// null name, an empty table or no match. The cost is one string comparison per entry passed, so a
// missing name walks the whole table.
int32_t Find(const char* name, bool ignoreCase) {
    if (name == nullptr) return -1;
    // Runs from the newest entry down, which is what lets a later addition override an earlier
    // one: if c_red is added again, the new entry is met before the engine's.
    for (int32_t i = g_count - 1; i >= 0; --i) {
        if (ignoreCase ? EqualsNoCase(g_names[i], name) : std::strcmp(g_names[i], name) == 0) return i;
    }
    return -1;
}

}  // namespace

// Fills the table by a fixed sequence of calls; the split tables (head, numbered run, tail) rely
// on it to come out in the intended order. The installed asset finders are not touched.
void Code_Constant_Init(bool storeLayerOn) {
    // Makes a repeated call start from nothing instead of adding each engine constant a second
    // time. It also discards any game constants already added.
    Code_Constant_Free();
    AddRows(kInstanceKeywords);
    AddRows(kLogic);
    AddRows(kPrimitives);
    AddRows(kColours);
    AddRows(kBlendModes);
    AddRows(kSoundEffects);
    AddRows(kAlignmentAndAttributes);
    AddRows(kMouseButtons);
    AddRows(kKeysHead);
    // Gives 112 to 123, directly above vk_divide, which is 111.
    AddNumbered("vk_f", 1, 12, 112);
    // vk_numpad0 is 96 and vk_numpad9 is 105, just below vk_multiply at 106.
    AddNumbered("vk_numpad", 0, 9, 96);
    AddRows(kKeysTail);
    AddNumbered("gp_face", 1, 4, 32769);
    AddRows(kGamepadTail);
    AddRows(kEventTypes);
    AddRows(kMouseEvents);
    AddRows(kJoystick1);
    AddNumbered("ev_joystick1_button", 1, 8, 21);
    AddRows(kJoystick2);
    AddNumbered("ev_joystick2_button", 1, 8, 36);
    AddRows(kGlobalMouseEvents);
    AddRows(kOtherEvents);
    // ev_user0 is 10 and ev_user15 is 25, since both ends of the run are included.
    AddNumbered("ev_user", 0, 15, 10);
    AddRows(kEventsTail);
    AddRows(kValueTypes);
    // The same switch withholds the external-call built-ins.
    if (!storeLayerOn) AddRows(kCallingConventions);
    AddRows(kCursors);
    AddRows(kParticleShapes);
    AddRows(kParticleSystems);
    AddRows(kEffects);
    AddRows(kDisplayOrientation);
    AddRows(kPhysicsJoints);
    AddRows(kPhysicsDebug);
    AddRows(kAudio);
    AddRows(kOverlayPages);
    AddRows(kLeaderboards);
    AddRows(kWorkshop);
    AddRows(kTimeZones);
    AddPlatformServiceFamilies();
}

// Appends one entry without checking the name's form or whether it exists already. value must not
// refer to an entry of this table, because it is read after the growth that ends the validity of
// such references.
void Code_Constant_Add(const char* name, const RValue& value) {
    const int32_t n = g_count + 1;
    // The element size is widened to 64 bits before the multiplication, so the product is not
    // computed in 32 bits.
    MEM_SETLENGTH(&g_names, static_cast<int64_t>(sizeof(char*)) * n);
    MEM_SETLENGTH(&g_values, static_cast<int64_t>(sizeof(RValue)) * n);
    // A null name becomes an empty one, so Find can compare every stored name without testing for
    // null.
    g_names[g_count] = ZZStrDup(name != nullptr ? name : "");
    // The grown slot is zeroed (real 0); assignment releases whatever it held.
    g_values[g_count] = value;
    g_count = n;
}

// Wraps the number in a temporary. A real owns no string or array, so unlike in
// Code_Constant_AddExtension nothing has to be released afterwards.
void Code_Constant_AddReal(const char* name, double value) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = value;
    Code_Constant_Add(name, v);
}

// Pointers handed out earlier by the lookups are invalid after this. The asset finders stay
// installed.
void Code_Constant_Free() {
    // The contents of each entry go first, while the arrays that hold them still exist.
    for (int32_t i = 0; i < g_count; ++i) {
        MEM_FREE(g_names[i]);
        g_values[i].Free();
    }
    MEM_FREE(g_names);
    MEM_FREE(g_values);
    // The pointers and the count are reset together, so that the next Code_Constant_Add starts a
    // new array instead of growing a released one.
    g_names = nullptr;
    g_values = nullptr;
    g_count = 0;
}

// Checks form only: "_x1" passes, "2x" and "my name" do not. A name that already exists, such as
// c_red, passes as well, and adding it hides the earlier entry from lookups by name.
bool Code_Constant_IsValidName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (!IsAsciiLetter(name[0]) && name[0] != '_') return false;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        if (!IsAsciiLetter(*p) && !IsAsciiDigit(*p) && *p != '_') return false;
    }
    return true;
}

// Trims and checks the name, parses the text, then adds a copy of the result. "12.5" becomes the
// real 12.5, 'abc' in quotes the string abc, and c_red the real 0, without any message for a text
// that was not understood.
bool Code_Constant_AddExtension(const char* name, const char* valueText) {
    char* trimmed = nullptr;
    String_TrimCopy(&trimmed, name != nullptr ? name : "");
    // Covers a trimmed copy that is null. A null, empty or blank name therefore reaches the check
    // as "" and is refused.
    const char* shown = trimmed != nullptr ? trimmed : "";
    if (!Code_Constant_IsValidName(shown)) {
        char message[1024];
        // shown may point into trimmed, so the message has to be built before that buffer is
        // released. A very long name is cut to fit.
        std::snprintf(message, sizeof message, "Constant name %s  is not valid.", shown);
        ShowMessage(message);
        MEM_FREE(trimmed);
        return false;
    }
    RValue value;
    // Set before parsing, because this real 0 is what remains when neither parser accepts the
    // text.
    value.kind = KIND_REAL;
    value.val = 0.0;
    const char* text = valueText != nullptr ? valueText : "";
    double number = 0.0;
    std::string literal;
    // The order of the two parsers does not affect the result: a string literal must begin with a
    // quote, which PlainNumber never accepts.
    if (PlainNumber(text, &number)) {
        value.val = number;
    } else if (StringLiteral(text, &literal)) {
        ZZCreateString(&value, literal.c_str());
    }
    Code_Constant_Add(shown, value);
    // The table holds its own share of the value by now; this gives up the local one, which
    // matters when the value is a string.
    value.Free();
    MEM_FREE(trimmed);
    return true;
}

// Stops at the first invalid name but does not undo anything: constants added before it stay in
// the table. An empty list succeeds.
bool Code_Constant_Prepare(const std::vector<std::pair<std::string, std::string>>& constants) {
    for (const auto& [name, value] : constants) {
        if (!Code_Constant_AddExtension(name.c_str(), value.c_str())) return false;
    }
    return true;
}

// Case can change which entry is found. If C_Red is added after c_red, this returns the later one
// for either spelling, while Code_Constant_Find still tells them apart.
const RValue* Code_Constant_FindNoCase(const char* name) {
    const int32_t i = Find(name, true);
    return i >= 0 ? &g_values[i] : nullptr;
}

// Indexes run from 0 to Code_Constant_Count() - 1 and include entries hidden by a later one of the
// same name, so a caller that copies in this order must let later entries overwrite earlier ones
// to agree with the lookups.
const char* Code_Constant_NameAt(int32_t i) { return i >= 0 && i < g_count ? g_names[i] : nullptr; }
const RValue* Code_Constant_ValueAt(int32_t i) { return i >= 0 && i < g_count ? &g_values[i] : nullptr; }

const RValue* Code_Constant_Find(const char* name) {
    const int32_t i = Find(name, false);
    return i >= 0 ? &g_values[i] : nullptr;
}

// Leaves *value untouched when it returns false.
bool Code_Constant_LookupReal(const char* name, double* value) {
    const RValue* v = Code_Constant_FindNoCase(name);
    // Only the last matching entry is considered. If that is a string, the answer is false even
    // when an earlier entry of the same name is a real.
    if (v == nullptr || v->Kind() != KIND_REAL) return false;
    *value = v->val;
    return true;
}

// Copies the whole set, so members left null in the new one switch off finders that were installed
// before.
void Code_Constant_SetAssetFinders(const ConstantAssetFinders& finders) { g_finders = finders; }

// Assets take precedence over constants: an object named c_red with index 4 gives 4, not 255.
bool Code_Constant_Resolve(const char* name, RValue* out) {
    // The fields are written directly, with no release of an earlier value; a string still held by
    // out would lose its owner here.
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_REAL;
    out->val = -1.0;
    if (name == nullptr) return false;
    // The sequence decides which asset wins when two kinds share a name: a sprite is found before
    // a script, and an object before both. Moving an entry changes what such names resolve to.
    int32_t (*const order[])(const char*) = {
        g_finders.object, g_finders.sprite,   g_finders.sound,  g_finders.audio, g_finders.background, g_finders.path,
        g_finders.font,   g_finders.timeline, g_finders.script, g_finders.room,  g_finders.shader};
    for (auto find : order) {
        if (find == nullptr) continue;
        const int32_t index = find(name);
        // 0 is a valid index, so only negative results count as not found.
        if (index >= 0) {
            out->val = index;
            return true;
        }
    }
    // Uses the exact search, so "C_RED" does not resolve to c_red here although
    // Code_Constant_LookupReal would find it.
    const RValue* constant = Code_Constant_Find(name);
    if (constant == nullptr) return false;
    *out = *constant;
    return true;
}

// Counts repeated names separately, so it can exceed the number of distinct names.
int32_t Code_Constant_Count() { return g_count; }
