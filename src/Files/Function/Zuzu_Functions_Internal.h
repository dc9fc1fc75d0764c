// What the files of the platform-service family share: the built-in form,
// the argument helpers and the families' entry points that the registration
// (Zuzu_Functions.cpp) lists. Not for other modules.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Zuzu_Functions.h"

#define ZUZU_BUILTIN(name)                                                                                          \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace zuzu {

const ZuzuServiceHooks& Hooks();

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
void SetText(RValue& result, const char* text);

// The getters of the argument positions that were passed; a position past
// the arguments reads as 0 or "" (a built-in called with fewer arguments than
// it reads never reads past them).
int32_t Int(int32_t argc, const RValue* args, int n);
float Float(int32_t argc, const RValue* args, int n);
const char* Text(int32_t argc, const RValue* args, int n);

// The pause update of each tick.
void PauseTick();
// Start values of the family's state (registration, once a run).
void ResetSystemState();
void ResetServiceState();

}  // namespace zuzu

// ---- the first half (virtual keys, achievements, cloud, URLs, advertising,
// the social-gaming service, device and OS)
ZUZU_BUILTIN(F_VirtualKeyAdd);
ZUZU_BUILTIN(F_VirtualKeyDelete);
ZUZU_BUILTIN(F_VirtualKeyShow);
ZUZU_BUILTIN(F_VirtualKeyHide);
ZUZU_BUILTIN(F_AchievementLogin);
ZUZU_BUILTIN(F_AchievementLogout);
ZUZU_BUILTIN(F_AchievementPost);
ZUZU_BUILTIN(F_AchievementPostScore);
ZUZU_BUILTIN(F_AchievementAvailable);
ZUZU_BUILTIN(F_AchievementIncrement);
ZUZU_BUILTIN(F_AchievementEvent);
ZUZU_BUILTIN(F_AchievementZero);
ZUZU_BUILTIN(F_AchievementShow);
ZUZU_BUILTIN(F_AchievementGetPic);
ZUZU_BUILTIN(F_AchievementGetInfo);
ZUZU_BUILTIN(F_AchievementLoadLeaderboard);
ZUZU_BUILTIN(F_AchievementSendChallenge);
ZUZU_BUILTIN(F_AchievementShowChallengeNotifications);
ZUZU_BUILTIN(F_AchievementMapAchievement);
ZUZU_BUILTIN(F_AchievementMapLeaderboard);
ZUZU_BUILTIN(F_AchievementLoginStatus);
ZUZU_BUILTIN(F_CloudFileSave);
ZUZU_BUILTIN(F_CloudStringSave);
ZUZU_BUILTIN(F_CloudSynchronise);
ZUZU_BUILTIN(F_UrlOpen);
ZUZU_BUILTIN(F_UrlOpenFirst);
ZUZU_BUILTIN(F_UrlGetDomain);
ZUZU_BUILTIN(F_EnableAds);
ZUZU_BUILTIN(F_AdsEnable);
ZUZU_BUILTIN(F_AdsDisable);
ZUZU_BUILTIN(F_AdsEvent);
ZUZU_BUILTIN(F_AdsEventPreload);
ZUZU_BUILTIN(F_AdsGetDisplayWidth);
ZUZU_BUILTIN(F_AdsGetDisplayHeight);
ZUZU_BUILTIN(F_AdsMove);
ZUZU_BUILTIN(F_AdsInterstitialAvailable);
ZUZU_BUILTIN(F_AdsInterstitialDisplay);
ZUZU_BUILTIN(F_AdsEngagementAvailable);
ZUZU_BUILTIN(F_AdsEngagementLaunch);
ZUZU_BUILTIN(F_AdsEngagementActive);
ZUZU_BUILTIN(F_AdsSetup);
ZUZU_BUILTIN(F_AdsSetRewardCallback);
ZUZU_BUILTIN(F_PlayhavenAddNotificationBadge);
ZUZU_BUILTIN(F_PlayhavenPositionNotificationBadge);
ZUZU_BUILTIN(F_ShopLeaveRating);
ZUZU_BUILTIN(F_Nothing);
ZUZU_BUILTIN(F_Zero);
ZUZU_BUILTIN(F_MinusOne);
ZUZU_BUILTIN(F_OpenfeintSendChallenge);
ZUZU_BUILTIN(F_OpenfeintSendInvite);
ZUZU_BUILTIN(F_OpenfeintSendSocial);
ZUZU_BUILTIN(F_OpenfeintSetUrl);
ZUZU_BUILTIN(F_OpenfeintAcceptChallenge);
ZUZU_BUILTIN(F_OpenfeintSendResult);
ZUZU_BUILTIN(F_GetTimer);
ZUZU_BUILTIN(F_GetDevice);
ZUZU_BUILTIN(F_GetCPUDetails);
ZUZU_BUILTIN(F_OsGetConfig);
ZUZU_BUILTIN(F_OsGetInfo);
ZUZU_BUILTIN(F_DeviceGetTilt);
ZUZU_BUILTIN(F_DeviceIsKeypadOpen);

// ---- the second half (pause, focus, locale, display, mouse, surface,
// digests, release mode, game switch)
ZUZU_BUILTIN(F_OsIsPaused);
ZUZU_BUILTIN(F_WindowHasFocus);
ZUZU_BUILTIN(F_CodeIsCompiled);
ZUZU_BUILTIN(F_OsGetLanguage);
ZUZU_BUILTIN(F_OsGetRegion);
ZUZU_BUILTIN(F_OsIsNetworkConnected);
ZUZU_BUILTIN(F_OsPowersaveEnable);
ZUZU_BUILTIN(F_OsLockOrientation);
ZUZU_BUILTIN(F_AnalyticsEvent);
ZUZU_BUILTIN(F_AnalyticsEventExt);
ZUZU_BUILTIN(F_QslReleaseMode);
ZUZU_BUILTIN(F_DisplayGetDpiX);
ZUZU_BUILTIN(F_DisplayGetDpiY);
ZUZU_BUILTIN(F_DisplaySetGuiSize);
ZUZU_BUILTIN(F_DisplaySetGuiMaximise);
ZUZU_BUILTIN(F_DisplayGetGuiWidth);
ZUZU_BUILTIN(F_DisplayGetGuiHeight);
ZUZU_BUILTIN(F_DeviceMouseRawX);
ZUZU_BUILTIN(F_DeviceMouseRawY);
ZUZU_BUILTIN(F_DeviceMouseXToGui);
ZUZU_BUILTIN(F_DeviceMouseYToGui);
ZUZU_BUILTIN(F_DeviceMouseCheckButton);
ZUZU_BUILTIN(F_DeviceMouseCheckButtonPressed);
ZUZU_BUILTIN(F_DeviceMouseCheckButtonReleased);
ZUZU_BUILTIN(F_DeviceMouseX);
ZUZU_BUILTIN(F_DeviceMouseY);
ZUZU_BUILTIN(F_ApplicationGetPosition);
ZUZU_BUILTIN(F_ApplicationSurfaceDrawEnable);
ZUZU_BUILTIN(F_ApplicationSurfaceEnable);
ZUZU_BUILTIN(F_ApplicationSurfaceIsEnabled);
ZUZU_BUILTIN(F_Base64Encode);
ZUZU_BUILTIN(F_Base64Decode);
ZUZU_BUILTIN(F_Md5StringUtf8);
ZUZU_BUILTIN(F_Md5StringUnicode);
ZUZU_BUILTIN(F_Md5File);
ZUZU_BUILTIN(F_Sha1StringUtf8);
ZUZU_BUILTIN(F_Sha1StringUnicode);
ZUZU_BUILTIN(F_Sha1File);
ZUZU_BUILTIN(F_PlayerLaunchArgs);
ZUZU_BUILTIN(F_PlayerRestarted);
ZUZU_BUILTIN(F_PlayerRun);

// ---- the stub families
ZUZU_BUILTIN(F_FacebookZero);
ZUZU_BUILTIN(F_FacebookLogin);
ZUZU_BUILTIN(F_FacebookStatus);
ZUZU_BUILTIN(F_FacebookGraphRequest);
ZUZU_BUILTIN(F_FacebookDialog);
ZUZU_BUILTIN(F_FacebookPostMessage);
ZUZU_BUILTIN(F_FacebookSendInvite);
ZUZU_BUILTIN(F_EmptyText);
ZUZU_BUILTIN(F_ImmersionPlayEffect);
ZUZU_BUILTIN(F_WinphoneTileWideContent);
ZUZU_BUILTIN(F_WinphoneTileCycleImages);
ZUZU_BUILTIN(Platform_ConsoleStub);
// The phone tiles of one right argument: their usage texts by registration
// position.
void Zuzu_RegisterPhoneTiles();
