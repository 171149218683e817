// Publisher and platform services.
//
// The desktop has no publisher services: the two publisher rows only tell
// the message hook (when one is installed) that a script asked for them,
// and the network always counts as available.
#include "Core/HoMessages.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

void cmdQRNRate(HoScriptContext*, HoScriptCommand*) { HoMessages::report("QRN rate game"); }
void cmdQRNTellFriend(HoScriptContext*, HoScriptCommand*) { HoMessages::report("QRN Tell a friend"); }

void cmdIOSNetworkState(HoScriptContext* context, HoScriptCommand* command)
{
    if (EValue* target = context->write(command->parameter(0)))
        target->setNumber(1.0f);
}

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
