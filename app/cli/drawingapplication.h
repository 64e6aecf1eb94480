#pragma once
// The application that the tool's drawing commands (plot, report) need for their widgets: Qt's
// offscreen platform unless one is set, so they run with no display, and only Qt's errors on
// the standard error, not its remarks on the surroundings.
#include <QApplication>
#include <optional>

namespace ts {

class DrawingApplication {
  public:
    DrawingApplication();
    ~DrawingApplication();
    DrawingApplication(const DrawingApplication&) = delete;
    DrawingApplication& operator=(const DrawingApplication&) = delete;

  private:
    int argc_ = 1;
    char name_[16] = "trackscope2-cli";
    char* argv_[2] = {name_, nullptr};
    std::optional<QApplication> app_;
};

}  // namespace ts
