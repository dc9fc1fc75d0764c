// The stub families of the platform-service family: services this platform
// has not got (the social network, the account service, phone tiles,
// haptics, extension placeholders and the console platforms). They read
// their arguments and answer a fixed value; the phone tiles say so on the
// debug console.
#include <utility>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Zuzu_Functions_Internal.h"

namespace {

using zuzu::Int;
using zuzu::SetReal;
using zuzu::SetText;
using zuzu::Text;

constexpr const char* kPhoneUnsupported = "Windows Phone functionality not supported on this platform\n";

// A phone tile of one right argument: a string ('s') or a real ('r').
struct PhoneTile {
    // Name the script calls, handed to registration as it stands.
    const char* name;
    // 's' asks for a string; any other letter is taken as a real by PhoneTileCheck.
    char kind;
    // Printed when the argument check fails. Both colour spellings print the same line, which
    // names the "color" form.
    const char* usage;
};

// Registration order: the colour spellings next to each other.
const PhoneTile kPhoneTiles[] = {
    {"winphone_tile_title", 's', "incorrect arguments to winphone_tile_title( title )\n"},
    {"winphone_tile_count", 'r', "incorrect arguments to winphone_tile_count( count )\n"},
    {"winphone_tile_back_title", 's', "incorrect arguments to winphone_tile_back_title( title )\n"},
    {"winphone_tile_back_content", 's', "incorrect arguments to winphone_tile_back_content( content )\n"},
    {"winphone_tile_back_content_wide", 's', "incorrect arguments to winphone_tile_back_content_wide( content )\n"},
    {"winphone_tile_front_image", 's', "incorrect arguments to winphone_tile_front_image( filename )\n"},
    {"winphone_tile_front_image_small", 's', "incorrect arguments to winphone_tile_front_image_small( filename )\n"},
    {"winphone_tile_front_image_wide", 's', "incorrect arguments to winphone_tile_front_image_wide( filename )\n"},
    {"winphone_tile_back_image", 's', "incorrect arguments to winphone_tile_back_image( filename )\n"},
    {"winphone_tile_back_image_wide", 's', "incorrect arguments to winphone_tile_back_image_wide( filename )\n"},
    {"winphone_tile_background_color", 'r', "incorrect arguments to winphone_tile_background_color( color )\n"},
    {"winphone_tile_background_colour", 'r', "incorrect arguments to winphone_tile_background_color( color )\n"},
    {"winphone_tile_icon_image", 's', "incorrect arguments to winphone_tile_icon_image( filename )\n"},
    {"winphone_tile_small_icon_image", 's', "incorrect arguments to winphone_tile_small_icon_image( filename )\n"},
    {"winphone_tile_small_background_image", 's',
     "incorrect arguments to winphone_tile_small_background_image( filename )\n"},
};
// Taken from the table itself, so a new row is registered with no other edit. The 15 rows give the
// indices 0 to 14.
constexpr int32_t kPhoneTileCount = static_cast<int32_t>(sizeof kPhoneTiles / sizeof kPhoneTiles[0]);

// Answers 0 whether or not the arguments are right; only the console line differs. A string passed
// to winphone_tile_count prints that tile's usage line, a real prints the unsupported message.
void PhoneTileCheck(const PhoneTile& tile, RValue& result, int32_t argc, const RValue* args) {
    SetReal(result, 0);
    const uint32_t want = tile.kind == 's' ? KIND_STRING : KIND_REAL;
    // The count is tested first, so args[0] is not read when the call has no arguments. The kind
    // must match exactly; nothing is converted.
    const bool right = argc == 1 && args[0].Kind() == want;
    // Both texts go through "%s", so a percent sign in a table row would be printed and not taken
    // as a format.
    g_pDebugConsole->Output("%s", right ? kPhoneUnsupported : tile.usage);
}

// One function per tile: a built-in knows nothing but its arguments.
template <int N>
ZUZU_BUILTIN(F_PhoneTile) {
    PhoneTileCheck(kPhoneTiles[N], result, argc, args);
}

// Expands to one registration per index. The comma fold runs from left to right, which is what
// keeps the table's order as the registration order.
template <int... N>
void RegisterTiles(std::integer_sequence<int, N...>) {
    (Code_Function_Register(kPhoneTiles[N].name, F_PhoneTile<N>, 1, 0), ...);
}

}  // namespace

// The sequence is built at compile time from the table's size, so each row gets its own instance
// of F_PhoneTile.
void Zuzu_RegisterPhoneTiles() { RegisterTiles(std::make_integer_sequence<int, kPhoneTileCount>{}); }

// Stands outside the table because it checks nothing: any arguments get the unsupported message
// and the answer 0.
ZUZU_BUILTIN(F_WinphoneTileWideContent) {
    SetReal(result, 0);
    g_pDebugConsole->Output("%s", kPhoneUnsupported);
}

ZUZU_BUILTIN(F_WinphoneTileCycleImages) {
    SetReal(result, 0);
    // One to nine arguments pass, and only the first has its kind looked at: three arguments whose
    // second is a real are still accepted. The count test comes first, so an empty call does not
    // read args[0].
    if (argc >= 1 && argc <= 9 && args[0].Kind() == KIND_STRING) {
        g_pDebugConsole->Output("%s", kPhoneUnsupported);
        return;
    }
    g_pDebugConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // Unlike the tiles of the table, a wrong call here also raises a non-fatal error after the
    // usage line. The result is already 0 by then.
    Error_ReportNonFatal("Illegal argument count");
}

// ---------------------------------------------------------------- social network

ZUZU_BUILTIN(F_FacebookZero) { SetReal(result, 0); }
// The arguments are read through the usual readers and dropped, so whatever a reader does about a
// wrong argument still happens before the 0 is answered.
ZUZU_BUILTIN(F_FacebookLogin) {
    (void)Int(argc, args, 0);
    (void)Int(argc, args, 1);
    SetReal(result, 0);
}
// A text and not a number, the same on every call, so a script that waits for another status will
// not see one.
ZUZU_BUILTIN(F_FacebookStatus) { SetText(result, "IDLE"); }
ZUZU_BUILTIN(F_FacebookGraphRequest) {
    (void)Text(argc, args, 0);
    (void)Text(argc, args, 1);
    (void)Int(argc, args, 2);
    (void)Int(argc, args, 3);
    SetReal(result, 0);
}
ZUZU_BUILTIN(F_FacebookDialog) {
    (void)Text(argc, args, 0);
    (void)Int(argc, args, 1);
    (void)Int(argc, args, 2);
    SetReal(result, 0);
}
ZUZU_BUILTIN(F_FacebookPostMessage) {
    // Reads the seven texts at positions 0 to 6.
    for (int n = 0; n < 7; ++n) (void)Text(argc, args, n);
    SetReal(result, 0);
}
ZUZU_BUILTIN(F_FacebookSendInvite) {
    // Four texts at positions 0 to 3; the integer follows at position 4.
    for (int n = 0; n < 4; ++n) (void)Text(argc, args, n);
    (void)Int(argc, args, 4);
    SetReal(result, 0);
}
ZUZU_BUILTIN(F_EmptyText) { SetText(result, ""); }

// ---------------------------------------------------------------- haptics, consoles

ZUZU_BUILTIN(F_ImmersionPlayEffect) { (void)Int(argc, args, 0); }
// Answers -1 where the other numeric stubs here answer 0, and reads no arguments.
ZUZU_BUILTIN(Platform_ConsoleStub) { SetReal(result, -1); }
