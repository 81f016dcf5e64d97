/*
 * Logs each click on the splash and decides whether it closes the window. While the link is
 * unconnected, every click also leaves the socket error marker and logs its file name.
 */
#include "splash_click.h"

#include "close_area.h"
#include "common/paths/staging_paths.h"

namespace qol {

ClickEffect OnSplashClick(unsigned flags, int x, int y, bool connected, LinkHost& host, LaunchLog& log) {
  log.Write(FormatLogText("OnButtonDown .... called  nFlags(%d)\r\n", static_cast<int>(flags)));
  if (!connected) {
    host.AppendSocketErrorMarker();
    log.Write(FormatLogText("[socket] not connected .... create file (%s)\r\n", qo::kSocketErrorFile));
  }
  // Only a click inside the close area closes the window. The connection state has no effect on
  // this result.
  return IsInCloseArea(x, y) ? ClickEffect::Close : ClickEffect::None;
}

}  // namespace qol
