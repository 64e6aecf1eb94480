/*
 * Converts between a window's outer frame and the inner geometry Qt sizes, using the real margins
 * when the window has them and the last ones seen otherwise. When place() had to assume the
 * margins, it leaves a FrameKeeper on the window, which waits for the real frame and corrects size
 * and position once. All paths share gLastMargins, so each framed window measured improves the
 * guess for the next.
 */
#include "windowframe.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace ts {
namespace {

// Zero until a framed window has been measured; a window placed before that is first sized as if
// it had no frame.
QMargins gLastMargins;  // of the last framed window; the GUI thread's only

// The window's real margins, once its frame is known.
std::optional<QMargins> Framed(const QWidget* w) {
    if (!w->isVisible()) return std::nullopt;
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    // Equal rectangles are taken as "not framed yet", so a window that never gets a frame has no
    // real margins here.
    if (outer == inner) return std::nullopt;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// Holds a window's wanted frame until the window manager has framed it, then sets the size
// again with the real margins; goes away after that.
class FrameKeeper : public QObject {
  public:
    static constexpr const char* kName = "frameKeeper";
    FrameKeeper(QWidget* window, const QRect& frame, const QMargins& assumed)
        : QObject(window), window_(window), frame_(frame), assumed_(assumed) {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }
    // The class has no Q_OBJECT, so findChild() cannot look for it by type. The cast relies on no
    // other direct child having this name.
    static FrameKeeper* of(QWidget* window) {
        return static_cast<FrameKeeper*>(
            window->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }
    void retarget(const QRect& frame, const QMargins& assumed) {
        frame_ = frame;
        assumed_ = assumed;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                break;
            default:
                return false;
        }
        const auto real = Framed(window_);
        // Not framed yet: the filter stays installed and waits for a later event.
        if (!real) return false;
        gLastMargins = *real;
        QWidget* w = window_;
        const QRect frame = frame_;
        const bool wrong = *real != assumed_;
        // Removed before the resize and move below, whose own events would otherwise come back in
        // here. The deletion is deferred because the keeper is still running its own handler.
        window_->removeEventFilter(this);
        deleteLater();
        // A maximized or full-screen window keeps its size; the wanted frame is that of the normal
        // window.
        if (wrong && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            w->resize(frame.width() - real->left() - real->right(),
                      frame.height() - real->top() - real->bottom());
            w->move(frame.topLeft());
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QRect frame_;
    QMargins assumed_;
};

}  // namespace

QMargins WindowFrame::margins(const QWidget* window) {
    if (const auto real = Framed(window)) {
        gLastMargins = *real;
        return *real;
    }
    return gLastMargins;
}

void WindowFrame::place(QWidget* window, const QRect& frame) {
    const auto real = Framed(window);
    // With margins of 8 left, right and bottom and 31 on top, a frame of 800 × 600 gives an inside
    // of 784 × 561. A frame smaller than its margins still leaves 1 pixel.
    const QMargins m = real ? *real : gLastMargins;
    // move() places a window's frame, resize() its inside.
    window->resize(std::max(1, frame.width() - m.left() - m.right()),
                   std::max(1, frame.height() - m.top() - m.bottom()));
    window->move(frame.topLeft());
    if (real) return;
    // Placing again before the frame is known updates the waiting keeper; a second one would set
    // the size to a competing frame.
    if (FrameKeeper* keeper = FrameKeeper::of(window))
        keeper->retarget(frame, m);
    else
        new FrameKeeper(window, frame, m);
}

QRect WindowFrame::of(const QWidget* window) {
    const QMargins m = margins(window);
    const bool maximized = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // normalGeometry() is the inside of the restored window without its frame, so the margins are
    // added.
    if (maximized && window->normalGeometry().isValid())
        return window->normalGeometry().marginsAdded(m);
    if (Framed(window)) return window->frameGeometry();
    return window->geometry().marginsAdded(m);
}

}  // namespace ts
