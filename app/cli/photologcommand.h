#pragma once
// trackscope2-cli photolog: the photo log dialog's run without a window.
#include <ostream>

#include "clicommon.h"

namespace ts {

// Prints the run's messages to `out`; throws UsageError.
int RunPhotoLogCommand(const Args& a, std::ostream& out, std::ostream& err);

}  // namespace ts
