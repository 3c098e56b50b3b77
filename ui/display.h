// Whether the program can open its window at all, checked before Qt starts:
// without a display Qt would abort with a dump of its platform plugins.
#pragma once

#include <string>
#include <string_view>

namespace putt {

// True where a window can be opened: an X display or a Wayland display is
// named, or a Qt platform is chosen explicitly (`qpa_platform`, e.g.
// "offscreen"). A null or empty value counts as not set.
bool CanOpenWindow(const char* display, const char* wayland_display, const char* qpa_platform);

// The one line the program prints instead of starting, naming how to run
// `program` under a virtual display.
std::string NoDisplayMessage(std::string_view program);

}  // namespace putt
