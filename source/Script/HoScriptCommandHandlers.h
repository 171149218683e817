// The handlers of the script commands, one family per file under
// Script/Commands. Every handler takes the running script context and the
// parsed command; it reads its parameters by slot position and never fails
// on a parameter of the wrong type.
#pragma once

// Gives the command tables the names of the functions their rows point at, so that a row in one
// source file can refer to a handler defined in another. Each function has the form of
// HoScriptCommandHandler, and control reaches it through the handler pointer of the row whose word
// began the script line. The context gives access to the running script and its parameters, and
// the command is the parsed line itself. As all handlers have one type, the compiler accepts a row
// that names the wrong one. The two classes are only forward declared, which is enough for pointer
// parameters; a source file that uses their members needs the full definitions.
class HoScriptContext;
// The number of parameter slots in a command comes from its row, not from the words on the line. A
// row with signature "xe" is registered with length 2, so the command has slots 0 and 1, and
// signatureLetter(2) returns '\0'.
class HoScriptCommand;

// Flow and maths: blocks, conditions, loops, calls, arithmetic, timed blocks
// (Commands/HoFlowCommands.cpp).
void cmdInclude(HoScriptContext* context, HoScriptCommand* command);
// A definition must repeat this parameter list exactly. With other parameter types it becomes a
// separate overload: its source file still compiles, and the function declared here stays
// undefined, which shows up only at link time, once a table or a call uses it.
void cmdDo(HoScriptContext* context, HoScriptCommand* command);
// A block reaches a handler through a slot whose signature letter is 'b' or 'B'. The two differ in
// whether the block has local variables, so changing the letter in a row changes the block the
// handler is given, although isBlockSignatureLetter accepts both.
void cmdIf(HoScriptContext* context, HoScriptCommand* command);
void cmdWhile(HoScriptContext* context, HoScriptCommand* command);
void cmdFor(HoScriptContext* context, HoScriptCommand* command);
// One parsed command can reach its handler many times; a task block, for example, is run once per
// task or subtask. Anything a handler leaves in the command or in a static variable is therefore
// still there on the next run, and per-run values belong in local variables.
void cmdForEach(HoScriptContext* context, HoScriptCommand* command);
// The digit is part of the name and does not make an overload. cmdIf, cmdIf2, cmdIf3 and cmdIf4
// are four unrelated symbols to the compiler, each with its own definition and each selected only
// by the row that names it.
void cmdIf2(HoScriptContext* context, HoScriptCommand* command);
void cmdIf3(HoScriptContext* context, HoScriptCommand* command);
void cmdIf4(HoScriptContext* context, HoScriptCommand* command);
// Native script functions have the same form as command handlers, so a pointer to either fits
// HoScriptCommandHandler without a cast. Changing that form affects both uses, not just the
// functions declared here.
void cmdCall(HoScriptContext* context, HoScriptCommand* command);
// The void return type leaves no return value for a computed number or an error code. A handler
// that produces a value has to store it in something it can reach, such as through its two
// pointers.
void cmdAbs(HoScriptContext* context, HoScriptCommand* command);
// The letter 'v' restricts a slot to a variable word, while '*' takes a plain word as text and
// leaves everything else to the sigils. The row's choice between them decides what a handler must
// be ready to find in that slot.
void cmdSet(HoScriptContext* context, HoScriptCommand* command);
void cmdAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdSub(HoScriptContext* context, HoScriptCommand* command);
void cmdMul(HoScriptContext* context, HoScriptCommand* command);
void cmdDiv(HoScriptContext* context, HoScriptCommand* command);
void cmdSqrt(HoScriptContext* context, HoScriptCommand* command);
void cmdPow(HoScriptContext* context, HoScriptCommand* command);
void cmdSin(HoScriptContext* context, HoScriptCommand* command);
void cmdCos(HoScriptContext* context, HoScriptCommand* command);
void cmdAtan(HoScriptContext* context, HoScriptCommand* command);
void cmdFloor(HoScriptContext* context, HoScriptCommand* command);
void cmdSetInt(HoScriptContext* context, HoScriptCommand* command);
void cmdSetRandom(HoScriptContext* context, HoScriptCommand* command);
void cmdGroupAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdGroupRemove(HoScriptContext* context, HoScriptCommand* command);
void cmdMath(HoScriptContext* context, HoScriptCommand* command);
void cmdModulo(HoScriptContext* context, HoScriptCommand* command);
void cmdShuffleArray(HoScriptContext* context, HoScriptCommand* command);
// Differs from cmdShuffleArray only by the final letter and has the same type, so exchanging the
// two in a table compiles without a warning.
void cmdShuffleArrayA(HoScriptContext* context, HoScriptCommand* command);
void cmdPrint(HoScriptContext* context, HoScriptCommand* command);
void cmdCallStack(HoScriptContext* context, HoScriptCommand* command);
void cmdBreakpoint(HoScriptContext* context, HoScriptCommand* command);
// The context's current command is this command only while the handler runs. Work that is carried
// out after the handler has returned cannot rely on it, so whatever that work needs has to be
// taken from the parameters before returning.
void cmdAfter(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterFx(HoScriptContext* context, HoScriptCommand* command);

// Text, array and geometry (Commands/HoTextCommands.cpp).
void cmdTextToNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalText(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalNumber(HoScriptContext* context, HoScriptCommand* command);
// For text there are two letters: 'x' still lets a sigil take effect, while 'X' passes the word on
// as literal text and never compiles it. Switching a row from one to the other changes what the
// handler reads for a word that starts with a sigil.
void cmdSetText(HoScriptContext* context, HoScriptCommand* command);
void cmdTextWidth(HoScriptContext* context, HoScriptCommand* command);
// Slot positions follow the order of the signature letters, so the handler and its row must change
// together. If "xv" becomes "x*v", the variable moves from slot 1 to slot 2, and a handler that
// still reads slot 1 gets the new parameter instead.
void cmdStringSlice(HoScriptContext* context, HoScriptCommand* command);
void cmdStringSplit(HoScriptContext* context, HoScriptCommand* command);
void cmdStringContains(HoScriptContext* context, HoScriptCommand* command);
void cmdInRadius(HoScriptContext* context, HoScriptCommand* command);
void cmdGetDistance(HoScriptContext* context, HoScriptCommand* command);
void cmdGetAtAngle(HoScriptContext* context, HoScriptCommand* command);
void cmdLinearRescale(HoScriptContext* context, HoScriptCommand* command);
void cmdLinesIntersect(HoScriptContext* context, HoScriptCommand* command);
void cmdTextToGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdCountArray(HoScriptContext* context, HoScriptCommand* command);
// A separate function from cmdCountArray, just as cmdArraySort is separate from cmdSortArray. The
// names differ only in word order and the types are equal, so check the row when changing either
// one of a pair.
void cmdArrayCount(HoScriptContext* context, HoScriptCommand* command);
void cmdSortArray(HoScriptContext* context, HoScriptCommand* command);
void cmdArraySort(HoScriptContext* context, HoScriptCommand* command);
void cmdMapArray(HoScriptContext* context, HoScriptCommand* command);
void cmdCamTransform(HoScriptContext* context, HoScriptCommand* command);

// Elements: visibility, placement, colour, images, text, particles, hierarchy
// (Commands/HoElementCommands.cpp).
void cmdIsVisible(HoScriptContext* context, HoScriptCommand* command);
// In a slot with letter 'e' a plain word becomes the element of that name when the script is
// compiled. The handler then works with the compiled value; with letter 'x' the same word would
// reach it as text.
void cmdShow(HoScriptContext* context, HoScriptCommand* command);
void cmdHide(HoScriptContext* context, HoScriptCommand* command);
void cmdMove(HoScriptContext* context, HoScriptCommand* command);
void cmdSetZ(HoScriptContext* context, HoScriptCommand* command);
void cmdRGBA(HoScriptContext* context, HoScriptCommand* command);
void cmdRGB(HoScriptContext* context, HoScriptCommand* command);
void cmdRotate(HoScriptContext* context, HoScriptCommand* command);
void cmdBlend(HoScriptContext* context, HoScriptCommand* command);
void cmdParticles(HoScriptContext* context, HoScriptCommand* command);
void cmdEmit(HoScriptContext* context, HoScriptCommand* command);
void cmdPreEmit(HoScriptContext* context, HoScriptCommand* command);
void cmdSetImage(HoScriptContext* context, HoScriptCommand* command);
void cmdSetFont(HoScriptContext* context, HoScriptCommand* command);
void cmdClearFocus(HoScriptContext* context, HoScriptCommand* command);
void cmdEmitStop(HoScriptContext* context, HoScriptCommand* command);
void cmdSetTooltip(HoScriptContext* context, HoScriptCommand* command);
void cmdSetParent(HoScriptContext* context, HoScriptCommand* command);
void cmdRender(HoScriptContext* context, HoScriptCommand* command);
void cmdSetSpriteAnimation(HoScriptContext* context, HoScriptCommand* command);
void cmdElementsByName(HoScriptContext* context, HoScriptCommand* command);
void cmdCloneElement(HoScriptContext* context, HoScriptCommand* command);
void cmdForceInheritZ(HoScriptContext* context, HoScriptCommand* command);
void cmdShowTooltip(HoScriptContext* context, HoScriptCommand* command);
void cmdSetInputText(HoScriptContext* context, HoScriptCommand* command);

// Animations and fades (Commands/HoAnimationCommands.cpp).
void cmdAnimate(HoScriptContext* context, HoScriptCommand* command);
// Each function in this group comes in two forms, with and without the Fx ending. The form is
// chosen by the function the row names and not by a parameter, so a change meant for both forms
// has to be checked in both definitions.
void cmdAnimateFx(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdAfterAnimateFx(HoScriptContext* context, HoScriptCommand* command);
void cmdFadein(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeinFx(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeout(HoScriptContext* context, HoScriptCommand* command);
void cmdFadeoutFx(HoScriptContext* context, HoScriptCommand* command);
void cmdInvert(HoScriptContext* context, HoScriptCommand* command);
void cmdInvertFx(HoScriptContext* context, HoScriptCommand* command);
void cmdBeizerAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdBeizerAnimateFx(HoScriptContext* context, HoScriptCommand* command);

// Events, signals and waits (Commands/HoSignalCommands.cpp).
void cmdEvent(HoScriptContext* context, HoScriptCommand* command);
// A plain word in an 'a' slot stands for a signal of the same script. The letters 'f' and 't' are
// bound to the script in the same way, so an equal word in two scripts can mean two different
// signals, functions or tasks.
void cmdSignal(HoScriptContext* context, HoScriptCommand* command);
void cmdWait(HoScriptContext* context, HoScriptCommand* command);
void cmdAbort(HoScriptContext* context, HoScriptCommand* command);

// Type tests and look-ups (Commands/HoTypeCommands.cpp).
void cmdGetScene(HoScriptContext* context, HoScriptCommand* command);
void cmdGetSceneState(HoScriptContext* context, HoScriptCommand* command);
void cmdGetGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdGetElement(HoScriptContext* context, HoScriptCommand* command);
// Function declarations are bound by the link pass and have no handler of their own. A plain word
// in an 'f' slot becomes the function of that name in the same script.
void cmdGetFunction(HoScriptContext* context, HoScriptCommand* command);
void cmdIsCollided(HoScriptContext* context, HoScriptCommand* command);
void cmdInElement(HoScriptContext* context, HoScriptCommand* command);
// The signature letter affects what a type test sees for a plain word. With 't' the word becomes a
// task before the handler runs, while with '*' it stays text.
void cmdIfTask(HoScriptContext* context, HoScriptCommand* command);
void cmdIfElement(HoScriptContext* context, HoScriptCommand* command);
void cmdIfNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdIfGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSound(HoScriptContext* context, HoScriptCommand* command);
void cmdIfScene(HoScriptContext* context, HoScriptCommand* command);
void cmdIfFunction(HoScriptContext* context, HoScriptCommand* command);
void cmdIfArray(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSignal(HoScriptContext* context, HoScriptCommand* command);
void cmdIfParticle(HoScriptContext* context, HoScriptCommand* command);
void cmdIfVideo(HoScriptContext* context, HoScriptCommand* command);
void cmdIfType(HoScriptContext* context, HoScriptCommand* command);
void cmdIfLinked(HoScriptContext* context, HoScriptCommand* command);
void cmdIfParent(HoScriptContext* context, HoScriptCommand* command);
void cmdGetType(HoScriptContext* context, HoScriptCommand* command);
void cmdGetPickedElement(HoScriptContext* context, HoScriptCommand* command);

// Script objects, data stores and time (Commands/HoObjectCommands.cpp).
void cmdGetTimeSec(HoScriptContext* context, HoScriptCommand* command);
// The address of a function is a constant, so a row can hold it in static data with no code run at
// startup. The signature length is the exception in a row: it stays 0 until registration, and
// signatureLetter returns '\0' for every slot before then.
void cmdGetTimeSecLocal(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimestamp(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimestampLocal(HoScriptContext* context, HoScriptCommand* command);
void cmdGetAppRunningTime(HoScriptContext* context, HoScriptCommand* command);
void cmdIsTimestampServerTime(HoScriptContext* context, HoScriptCommand* command);
void cmdSubTime(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalTime(HoScriptContext* context, HoScriptCommand* command);
void cmdDump(HoScriptContext* context, HoScriptCommand* command);
void cmdObjToStore(HoScriptContext* context, HoScriptCommand* command);
void cmdStoreToObj(HoScriptContext* context, HoScriptCommand* command);
void cmdStoreToObjCloud(HoScriptContext* context, HoScriptCommand* command);
void cmdResetObj(HoScriptContext* context, HoScriptCommand* command);
// A plain word in an 'o' slot becomes the script object of that name, so a command that needs the
// bare name as text has to use a text letter in its row instead.
void cmdNewObject(HoScriptContext* context, HoScriptCommand* command);

// Drawable canvases and untangle strings (Commands/HoCanvasCommands.cpp).
void cmdDrawInit(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawEraser(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawTotalAlpha(HoScriptContext* context, HoScriptCommand* command);
void cmdDrawRestore(HoScriptContext* context, HoScriptCommand* command);
void cmdNewUntangleString(HoScriptContext* context, HoScriptCommand* command);
// Adding a command to a family takes a declaration here, a definition in the family's source file
// and a row in a registered table. The row must stand before the end row, the one with the empty
// name, because the table stops there.
void cmdClearUntangleStrings(HoScriptContext* context, HoScriptCommand* command);

// HUD messages (Commands/HoMessageCommands.cpp).
void cmdMsg(HoScriptContext* context, HoScriptCommand* command);
void cmdMsgTop(HoScriptContext* context, HoScriptCommand* command);

// Contents, quitting and collector's-edition extras (Commands/HoContentCommands.cpp).
void cmdQuit(HoScriptContext* context, HoScriptCommand* command);
// A command without parameters still receives both pointers. Its row uses the signature "", which
// gives length 0, so the command has no slots and signatureLetter returns '\0' even for slot 0.
void cmdRestart(HoScriptContext* context, HoScriptCommand* command);
void cmdSurvey(HoScriptContext* context, HoScriptCommand* command);
void cmdOpenLink(HoScriptContext* context, HoScriptCommand* command);
void cmdChangeContent(HoScriptContext* context, HoScriptCommand* command);
void cmdGenerateContent(HoScriptContext* context, HoScriptCommand* command);
void cmdPushContent(HoScriptContext* context, HoScriptCommand* command);
void cmdPopContent(HoScriptContext* context, HoScriptCommand* command);
void cmdSaveWallpapers(HoScriptContext* context, HoScriptCommand* command);
void cmdSaveSoundtrack(HoScriptContext* context, HoScriptCommand* command);
void cmdScreenshoot(HoScriptContext* context, HoScriptCommand* command);

// Sounds, music and videos (Commands/HoSoundCommands.cpp).
void cmdSound(HoScriptContext* context, HoScriptCommand* command);
// The folder of a sound comes from the signature letter. A plain word `click` becomes
// "data/sounds/click" in an 's' slot and "data/music/click" in an 'm' slot, so a handler must not
// add the folder again.
void cmdHoverSound(HoScriptContext* context, HoScriptCommand* command);
void cmdMusic(HoScriptContext* context, HoScriptCommand* command);
void cmdPauseAllVoice(HoScriptContext* context, HoScriptCommand* command);
void cmdPauseSounds(HoScriptContext* context, HoScriptCommand* command);
void cmdAmbientalSounds(HoScriptContext* context, HoScriptCommand* command);
void cmdControlSound(HoScriptContext* context, HoScriptCommand* command);
void cmdPanSound(HoScriptContext* context, HoScriptCommand* command);
void cmdPitchShift(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTasksWithNoSound(HoScriptContext* context, HoScriptCommand* command);
void cmdVideo(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoSeek(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoPlay(HoScriptContext* context, HoScriptCommand* command);
void cmdVideoPause(HoScriptContext* context, HoScriptCommand* command);

// Scene navigation and inventory (Commands/HoNavigationCommands.cpp,
// Commands/HoInventoryCommands.cpp).
void cmdPick(HoScriptContext* context, HoScriptCommand* command);
// Inventory items and elements have separate letters. The plain word `key` becomes the inventory
// item of that name in an 'i' slot and the element of that name in an 'e' slot, so the row decides
// which of the two the handler gets.
void cmdUse(HoScriptContext* context, HoScriptCommand* command);
void cmdUntake(HoScriptContext* context, HoScriptCommand* command);
void cmdInventoryState(HoScriptContext* context, HoScriptCommand* command);
// Scenes have their own letter, 'c': a plain word in such a slot becomes the scene of that name
// when the script is compiled.
void cmdGoto(HoScriptContext* context, HoScriptCommand* command);
void cmdGotoClean(HoScriptContext* context, HoScriptCommand* command);
void cmdOpen(HoScriptContext* context, HoScriptCommand* command);
void cmdOpenTransparent(HoScriptContext* context, HoScriptCommand* command);
void cmdClose(HoScriptContext* context, HoScriptCommand* command);
void cmdCheckLocationTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdCloseAllScenes(HoScriptContext* context, HoScriptCommand* command);
void cmdClearPanTarget(HoScriptContext* context, HoScriptCommand* command);

// Task states (Commands/HoTaskCommands.cpp).
void cmdDisable(HoScriptContext* context, HoScriptCommand* command);
// Event hooks run while their task is enabled, so the state of a task also decides whether its
// hooks run. Rows of the plain kind have no such condition; they depend on scripts not being
// blocked and on being outside the hint pass.
void cmdEnable(HoScriptContext* context, HoScriptCommand* command);
void cmdComplete(HoScriptContext* context, HoScriptCommand* command);
void cmdTmpDisableAllTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledTasks(HoScriptContext* context, HoScriptCommand* command);
// Tasks and actions share one row kind, kCommandTask, but have separate functions here. The kind
// alone therefore does not tell a task from an action.
void cmdTmpDisableAllActions(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledActions(HoScriptContext* context, HoScriptCommand* command);
// An ordinary handler, not the one behind the word `task`. Rows for `init`, `fun`, `task` and
// `action` have a null handler, so code that calls through a row must look at the kind or the
// pointer first.
void cmdTaskAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTasksForScene(HoScriptContext* context, HoScriptCommand* command);

// Event hooks and on-signal handlers (Commands/HoHookCommands.cpp).
void cmdOn(HoScriptContext* context, HoScriptCommand* command);
// The event hooks and `on` have different row kinds. A kCommandOn row runs while scripts are
// blocked but never in the hint pass, whereas a kCommandEventHook row also runs in the hint pass
// if its task is enabled. The kind is stored in the row, so the right handler with the wrong kind
// runs at the wrong times.
void cmdOnHint(HoScriptContext* context, HoScriptCommand* command);
void cmdOnLook(HoScriptContext* context, HoScriptCommand* command);
void cmdOnPick(HoScriptContext* context, HoScriptCommand* command);
void cmdOnUse(HoScriptContext* context, HoScriptCommand* command);
void cmdOnDummyUse(HoScriptContext* context, HoScriptCommand* command);
void cmdOnGoto(HoScriptContext* context, HoScriptCommand* command);
void cmdOnStartMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnEndMove(HoScriptContext* context, HoScriptCommand* command);
void cmdOnRotate(HoScriptContext* context, HoScriptCommand* command);
// A hook is valid only inside a task block, while a plain command may not stand directly in one.
// Plain commands meant for a task therefore sit one level deeper, such as in the block of a hook.
void cmdOnClick(HoScriptContext* context, HoScriptCommand* command);
void cmdOnPressed(HoScriptContext* context, HoScriptCommand* command);
void cmdOnReleased(HoScriptContext* context, HoScriptCommand* command);
void cmdOnHover(HoScriptContext* context, HoScriptCommand* command);
void cmdOnHovering(HoScriptContext* context, HoScriptCommand* command);
void cmdOnMouseOut(HoScriptContext* context, HoScriptCommand* command);
void cmdOnSlide(HoScriptContext* context, HoScriptCommand* command);

// Publisher and platform services (Commands/HoPlatformCommands.cpp).
void cmdQRNAds(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNRate(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNGiveFeedback(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNMoreGames(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNIsplash(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNTellFriend(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNSupport(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNPrivacy(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNTerms(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNReport(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNUnlockAchievement(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNCustomReport(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNStrategyGuide(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNAppOpen(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNAppInstall(HoScriptContext* context, HoScriptCommand* command);
// No platform condition surrounds these declarations, so a table may name the function on any
// target. Each build whose tables do so needs a definition to link, even where the command has
// nothing to do.
void cmdIOSLockRotation(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNSplash(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNFeedback(HoScriptContext* context, HoScriptCommand* command);
void cmdQRNRefreshRate(HoScriptContext* context, HoScriptCommand* command);
void cmdIOSDeviceAutolock(HoScriptContext* context, HoScriptCommand* command);
void cmdIOSRefreshWifiState(HoScriptContext* context, HoScriptCommand* command);
void cmdIOSNetworkState(HoScriptContext* context, HoScriptCommand* command);
void cmdIOSForceResetZoom(HoScriptContext* context, HoScriptCommand* command);
void cmdIOSSmoothResetZoom(HoScriptContext* context, HoScriptCommand* command);
void cmdSkipTo(HoScriptContext* context, HoScriptCommand* command);
void cmdFBShare(HoScriptContext* context, HoScriptCommand* command);
void cmdFBShareDetailed(HoScriptContext* context, HoScriptCommand* command);
void cmdFBShareTagged(HoScriptContext* context, HoScriptCommand* command);
void cmdFBRequestsDialog(HoScriptContext* context, HoScriptCommand* command);
void cmdFBFriendForRaveId(HoScriptContext* context, HoScriptCommand* command);

// Spine skeletons (Commands/HoSpineCommands.cpp).
void cmdSPAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdSPSetMix(HoScriptContext* context, HoScriptCommand* command);
void cmdSPMixAll(HoScriptContext* context, HoScriptCommand* command);
void cmdSPSetSkin(HoScriptContext* context, HoScriptCommand* command);
void cmdSPShowSlot(HoScriptContext* context, HoScriptCommand* command);
// As with the timed blocks, the current command of the context is this one only during the call,
// so anything needed later has to be taken from the parameters first.
void cmdSPAfterAnimate(HoScriptContext* context, HoScriptCommand* command);
void cmdSPAfterLoop(HoScriptContext* context, HoScriptCommand* command);
void cmdSPAfterEvent(HoScriptContext* context, HoScriptCommand* command);
void cmdSPRotateSlot(HoScriptContext* context, HoScriptCommand* command);
void cmdSPCopyAnimation(HoScriptContext* context, HoScriptCommand* command);
void cmdSPShowParentSlot(HoScriptContext* context, HoScriptCommand* command);
void cmdSPSeek(HoScriptContext* context, HoScriptCommand* command);
void cmdSPAttachElement(HoScriptContext* context, HoScriptCommand* command);
void cmdSPDettachElement(HoScriptContext* context, HoScriptCommand* command);
void cmdSPSetSpeed(HoScriptContext* context, HoScriptCommand* command);
void cmdSPLoad(HoScriptContext* context, HoScriptCommand* command);
void cmdSPUnload(HoScriptContext* context, HoScriptCommand* command);

// Visual effects (Commands/HoEffectCommands.cpp).
void cmdEffectFinishOnElement(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectFinish(HoScriptContext* context, HoScriptCommand* command);
// cmdEffectFinishOnElement, cmdEffectFinish and this function are separate entry points with one
// type, so a row with the wrong one of them is not noticed until the script runs.
void cmdEffectRemove(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectMove(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectSand(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectExplode(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotate(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotateTo(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectChangepage(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectWobble(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectWobbleOnce(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectShine(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRope(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectBlackhole(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectRotateAround(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectBrush(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectTick(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectStretch(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGradient(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostin(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostout(HoScriptContext* context, HoScriptCommand* command);
// Here too the Fx forms are functions of their own, as for the animations. Four effects have such
// a pair: ghostin, ghostout, hoverin and hoverout.
void cmdEffectGhostinFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectGhostoutFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverin(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverout(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoverinFx(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectHoveroutFx(HoScriptContext* context, HoScriptCommand* command);
void cmdExecuteImmediately(HoScriptContext* context, HoScriptCommand* command);

// Element links and hashes (Commands/HoLinkCommands.cpp).
void cmdLinkElement(HoScriptContext* context, HoScriptCommand* command);
void cmdUnlinkElement(HoScriptContext* context, HoScriptCommand* command);
void cmdHash(HoScriptContext* context, HoScriptCommand* command);

// Match-3 boards (Commands/HoMatch3Commands.cpp).
void cmdDropSide(HoScriptContext* context, HoScriptCommand* command);
void cmdDetachFigure(HoScriptContext* context, HoScriptCommand* command);
void cmdFireLightSurf(HoScriptContext* context, HoScriptCommand* command);
void cmdGetFigures(HoScriptContext* context, HoScriptCommand* command);
// Differs from cmdGetFigures by a single letter. Both names exist and have the same type, so a
// slip in a table row still compiles and links.
void cmdGetFigure(HoScriptContext* context, HoScriptCommand* command);
void cmdEmitPulse(HoScriptContext* context, HoScriptCommand* command);
// The handlers stand in no namespace or class. A second non-static function with this short name
// and the same parameters in another source file would clash with it at link time.
void cmdReset(HoScriptContext* context, HoScriptCommand* command);
// The cmdEffect prefix does not tell which family a handler belongs to. This function and
// cmdEffectEnd are grouped with the match-3 boards, apart from the other functions with that
// prefix.
void cmdEffectWhirl(HoScriptContext* context, HoScriptCommand* command);
void cmdEffectEnd(HoScriptContext* context, HoScriptCommand* command);
void cmdCountByIndex(HoScriptContext* context, HoScriptCommand* command);
