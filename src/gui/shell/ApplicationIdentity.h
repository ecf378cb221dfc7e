#pragma once
// How Tessaly presents itself to the desktop: the reverse-DNS id shared by
// the desktop entry, the icon theme files and the AppStream metadata, the
// application icon, and the names the window system is told.

#include <QIcon>

namespace tessaly {

// Also the base name of the installed .desktop, .metainfo.xml and icon
// files; the window manager matches windows to the desktop entry by it.
inline constexpr const char* DesktopId = "io.github.tessaly.Tessaly";

// The icon compiled into the program (every size drawn for it), so windows
// carry it whether or not the program is installed.
QIcon ApplicationIcon();

// Application name, version, desktop entry and window icon for every
// window. Call once the QApplication exists, before the first window.
void SetUpApplicationIdentity();

} // namespace tessaly
