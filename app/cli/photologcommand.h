#pragma once
// trackscope2-cli photolog: the photo log dialog's run without a window.
#include <ostream>
#include <string>
#include <vector>

namespace ts {

// `raw` starts with "photolog". Prints the run's messages to `out`; throws UsageError.
int RunPhotoLogCommand(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err);

}  // namespace ts
