// The credits obj_credits: the game logo, the version, the studio's notice and the credit lines scroll up
// from below the room, half a pixel a step, followed by "Thanks for playing!"; when the block has gone limit
// pixels above the room the main menu comes back (back leaves at once). While the credits track plays (after
// the last level was won) its gain follows the music volume times volume, which falls 0.003 a step over the
// last 192 pixels of the scroll. Leaving the room resets global.main_alpha so the main menu fades in again.
//
// Instance variables: volume (the track's fade factor, from 1; it goes below 0 at the very end, where the
// audio layer ignores the negative gain), credit_text (the whole text, lines joined by CR LF, a break after
// the last), limit (1344, the scroll distance past the top), scroll (y of the block's top, from
// room_height + 32), and the built-in image_speed 0.3 whose image_index is the logo's frame.
#include <string>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(audio_is_playing);
NEBULA_FUNCTION(audio_sound_gain);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_text_transformed_colour);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(current_year);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(volume);
NEBULA_VARIABLE(credit_text);
NEBULA_VARIABLE(limit);
NEBULA_VARIABLE(scroll);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(hue);

namespace {

constexpr double kScrollStep = 0.5;  // pixels a step
constexpr double kLimit = 1344;      // pixels above the room's top where the screen ends
constexpr double kFadeSpan = 192;    // the last pixels of the scroll, over which the track fades
constexpr double kFadeStep = 0.003;  // of volume, a step
constexpr double kFirstYear = 2015;

// The credit lines after the notice (line 9), from line 10 to 70; "" is a blank line. The names are the
// studio's own placeholders.
// clang-format off
constexpr const char* kLinesAfterNotice[] = {
    "", "", "",                                                    // 10-12
    "GAME BY", "", "Ilse Varga", "Tomas Brandt", "", "", "",       // 13-19
    "PUBLISHED BY", "", "Copperleaf Interactive", "", "", "",      // 20-25
    "MUSIC BY", "", "Rune Halvorsen", "", "", "",                  // 26-31
    "SOUND EFFECTS", "", "Blipforge by Marta Quill", "", "", "",   // 32-37
    "LINUX SUPPORT", "", "Oskar Lindqvist", "", "", "",            // 38-43
    "SPECIAL THANKS TO", "",                                       // 44-45
    "Hollowpine Studios", "Bramblelight Media", "Quartzfield Labs", "Northwind Pixel Co.",
    "Tidewater Audio", "Emberlane Software", "Silverreed Press",   // 46-52
    "",                                                            // 53
    "Anja Moritz", "Bela Kovacs", "Cyrus Penhallow", "Dagny Holm", "Elio Ferrante", "Freya Stenmark",
    "gravelmoth", "Hugo Lanier", "Iris Okonkwo", "Jarl Vinter", "kestrel_nine", "Lotte Brink",
    "Milo Arvesen", "Nadia Solberg", "pixelwren", "Quentin Dray", "Oskar Lindqvist",  // 54-70
};
// clang-format on

// The whole text: four blank lines, the version, three blank lines, the notice with its year text, then the
// lines above; every line ends with CR LF.
std::string CreditText(const std::string& yearText) {
    std::string text;
    const auto line = [&](const std::string& s) { text += s + "\r\n"; };
    for (int i = 0; i < 4; ++i) line("");
    line("Version 1.7.0.0");
    for (int i = 0; i < 3; ++i) line("");
    line("Copyright (c) " + yearText + " Copperleaf Interactive. All rights reserved.");
    for (const char* s : kLinesAfterNotice) line(s);
    return text;
}

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

}  // namespace

void qsl_Object_obj_credits_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::volume, 1);
    Set(self, var::image_speed, 0.3);
    frame.line = 3;
    // The year text: the first year alone up to it, a range to the current year after.
    const Value year = Get(self, var::current_year);
    Value yearText = CallValue(self, other, fn::string, {kFirstYear});
    if (Greater(year.Real(), kFirstYear)) yearText = yearText + Value("-") + CallValue(self, other, fn::string, {year});
    frame.line = 8;
    Set(self, var::credit_text, CreditText(yearText.Text()));
    frame.line = 80;
    Set(self, var::limit, kLimit);
    Set(self, var::scroll, Real(self, var::room_height) + 32);
}

void qsl_Object_obj_credits_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::scroll, Real(self, var::scroll) - kScrollStep);
    frame.line = 2;
    if (Less(Real(self, var::scroll) + Real(self, var::limit), 0)) {
        Call(self, other, fn::room_goto, {rm_menu});
        Set(self, var::volume, 1);
    }
    frame.line = 7;
    if (CallValue(self, other, fn::audio_is_playing, {snd_music_credits}).IsTrue()) {
        frame.line = 8;
        if (Less(Real(self, var::scroll), kFadeSpan - Real(self, var::limit)))
            Set(self, var::volume, Real(self, var::volume) - kFadeStep);
        frame.line = 10;
        Call(self, other, fn::audio_sound_gain,
             {GetGlobal(var::music), GetGlobal(var::music_vol).Real() * Real(self, var::volume), 0});
    }
    frame.line = 12;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Call(self, other, fn::room_goto, {rm_menu});
}

void qsl_Object_obj_credits_Other_5(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::SetGlobal(var::main_alpha, 0);
}

void qsl_Object_obj_credits_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Real(self, var::room_width) * 0.5;
    const double scroll = Real(self, var::scroll);
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_top});
    frame.line = 6;
    Call(self, other, fn::draw_sprite_ext,
         {spr_logo_game, Get(self, var::image_index), cx, scroll + 48, 1, 1, 0, c_white, 1});
    frame.line = 7;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_text, {cx, scroll + 84, Get(self, var::credit_text)});
    frame.line = 9;
    const Value c = CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255});
    Call(self, other, fn::draw_text_transformed_colour,
         {cx, scroll + 1280, "Thanks for playing!", 2, 2, 0, c, c, c, c, 1});
    frame.line = 11;
    Call(self, other, fn::draw_set_halign, {fa_left});
}
