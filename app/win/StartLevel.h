#pragma once
// The facts of an elevated start as the system tells them, and the hand-over to a copy at the
// user's normal level through the desktop shell (the rules are in app/ElevatedStart).

#include <string>

#include "app/ElevatedStart.h"

namespace n640::win {

StartFacts ReadStartFacts(bool handedOver);
// Asks the desktop shell (its own process, at the user's normal level) to start this program
// again, in its folder, with the arguments. True when the shell took the request.
bool StartThroughShell(const std::u16string& arguments);

} // namespace n640::win
