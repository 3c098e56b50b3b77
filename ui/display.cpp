/*
 * Judges display settings handed in by the caller and words the refusal; nothing here reads the
 * environment itself.
 */
#include "ui/display.h"

namespace putt {

namespace {
// Null is tested first: getenv returns it for an unset variable.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

bool CanOpenWindow(const char* display, const char* wayland_display, const char* qpa_platform) {
    return IsSet(display) || IsSet(wayland_display) || IsSet(qpa_platform);
}

std::string NoDisplayMessage(std::string_view program) {
    std::string message = "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. ";
    message += "Run it under a virtual display: xvfb-run -a ";
    message += program;
    return message;
}

}  // namespace putt
