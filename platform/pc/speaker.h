// The PC speaker's beep, as the BIOS sounds a bell character: the one sound
// that both the DOS console and the viewer's direct-video console make for
// byte 7.
#pragma once

namespace pc {

// About 896 Hz for an eighth of a second; the screen is shown meanwhile.
void beep();

}  // namespace pc
