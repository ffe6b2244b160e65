#pragma once
// The --json documents of the commands whose text needs more than a few lines of code: a
// profile (show) and the simulated mouse's memory (sim show). Each carries the same facts as
// the command's text, under the names the manual page lists.

#include <optional>
#include <ostream>
#include <string>

#include "config/ProfileImage.h"
#include "device/sim/SimulatedMouse.h"
#include "edits/ProfileEdits.h"

namespace n640::cli {

// number: the profile's slot 1..5 when it is the data directory's active profile.
void ProfileJson(std::ostream& out, const std::string& file, std::optional<int> number, const ProfileImage& image,
                 const MacroAssignments& assignments);
// factory: the memory is still the factory memory (nothing was written to the mouse).
void MemoryJson(std::ostream& out, const SimMemory& memory, bool factory);

} // namespace n640::cli
