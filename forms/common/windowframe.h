#pragma once
// Windows are placed and stored by their outer frame, title bar included, as a desktop user
// sees them. Qt sets a window's inside; the frame's margins are known only once the window
// manager has framed the window, so until then the margins of the last framed window stand in
// and the size is put right when the real frame arrives.
#include <QMargins>
#include <QRect>
#include <QtGlobal>

class QWidget;

namespace ts {

struct WindowPlacement {
    bool maximized = false;
    QRect geometry;  // the outer frame, title bar included, of the normal (not maximized) window
};

// A tool window's placement stored under a group of its own ("Charts/<name>/", "GMaps/").
struct StoredPlacement {
    enum class State { Normal, Minimized, Maximized };
    QRect geometry;  // the outer frame of the normal window
    State state = State::Normal;
    bool contentVisible = true;  // a chart window's "Chart.Visible"
};

class WindowFrame {
  public:
    // The charts, the map and the information window: kept above their owner, the main
    // window, by the window manager (a transient utility window), and below every other
    // program's windows with it. A window that stays on top would cover those too.
    static constexpr Qt::WindowType kToolWindow = Qt::Tool;

    // Places `window` so that its frame covers `frame`.
    static void place(QWidget* window, const QRect& frame);
    // The window's frame: its frame geometry when framed, else its geometry grown by the
    // margins a frame is expected to have. For a maximized window, the frame it comes back to.
    static QRect of(const QWidget* window);
    // The frame margins of this window, or the last ones seen on any window.
    static QMargins margins(const QWidget* window);
};

}  // namespace ts
