// Linked into every test program: a message box on the test display would
// wait for a click that never comes and hang the test.
#include "Kit/KMessageBox.h"

namespace {
const bool g_screenBoxesOff = (KMessageBox::setScreenBoxes(false), true);
}
