// The HUD's message as the scripts' `msg` and `msg_top` leave it.
#include "Gameplay/HoContent.h"

void HoContent::showHudMessage(const char* text, int ticks, int flag)
{
    hudMessage_.text = text != nullptr ? text : "";
    hudMessage_.ticks = ticks;
    hudMessage_.flag = flag;
    ++hudMessage_.shownCount;
}
