#pragma once

// Application identity shown by --version and the window title.
inline constexpr const char* kAppName = "sonark";
inline constexpr const char* kAppVersion = "1.x";
