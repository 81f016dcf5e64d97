// A click on the splash: logged; while the link is not connected it leaves the socket error
// marker for the player; on the close cross it closes the window.
#pragma once

#include "launch_log.h"
#include "link_session.h"

namespace qol {

enum class ClickEffect { None, Close };

ClickEffect OnSplashClick(unsigned flags, int x, int y, bool connected, LinkHost& host, LaunchLog& log);

}  // namespace qol
