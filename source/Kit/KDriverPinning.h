// KDriverPinning: keeps the GL driver mapped until the process ends in
// sanitizer builds.
//
// The GL stack loads its driver (a DRI driver, the GLX/EGL vendor library)
// with dlopen and unloads it when the display closes, before the leak checker
// runs at exit. The driver's own leaks are then reported from an
// "<unknown module>" that no suppression can name, and the driver's thread
// data is left for the checker to scan in unmapped memory. Pinned, its frames
// resolve and the system-library suppressions apply.
//
// Call once a GL context exists (the driver is loaded by then). Does nothing
// in builds without a sanitizer.
#pragma once

void keepGraphicsDriversLoaded();
