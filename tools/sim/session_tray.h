// The simulated session has no panel that could come up later: where no tray host runs when
// the program asks for its icon, it goes without one at once instead of waiting for a host.
#pragma once

namespace zp {

class QtDesktop;

void TakeTrayOnlyFromARunningHost(QtDesktop& desktop);

}  // namespace zp
