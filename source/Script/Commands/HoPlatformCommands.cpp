// Publisher and platform services.
//
// The commands of this family parse and run; the handlers that are still
// empty get their behaviour as the systems they drive are built.
#include "Script/HoScriptCommandHandlers.h"

void cmdQRNRate(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNTellFriend(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSNetworkState(HoScriptContext*, HoScriptCommand*) {}

// Services of other platforms and publishers (ads, stores, social
// networks, device settings): accepted and ignored, so their scripts run.
void cmdQRNAds(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNGiveFeedback(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNMoreGames(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNIsplash(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNSupport(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNPrivacy(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNTerms(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNReport(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNUnlockAchievement(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNCustomReport(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNStrategyGuide(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNAppOpen(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNAppInstall(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSLockRotation(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNSplash(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNFeedback(HoScriptContext*, HoScriptCommand*) {}
void cmdQRNRefreshRate(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSDeviceAutolock(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSRefreshWifiState(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSForceResetZoom(HoScriptContext*, HoScriptCommand*) {}
void cmdIOSSmoothResetZoom(HoScriptContext*, HoScriptCommand*) {}
void cmdSkipTo(HoScriptContext*, HoScriptCommand*) {}
void cmdFBShare(HoScriptContext*, HoScriptCommand*) {}
void cmdFBShareDetailed(HoScriptContext*, HoScriptCommand*) {}
void cmdFBShareTagged(HoScriptContext*, HoScriptCommand*) {}
void cmdFBRequestsDialog(HoScriptContext*, HoScriptCommand*) {}
void cmdFBFriendForRaveId(HoScriptContext*, HoScriptCommand*) {}
