#pragma once
// Every message box and file dialog of the main window goes through here, so a test can
// answer them instead of blocking on a modal dialog.
#include <QString>

class QWidget;

namespace ts {

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // Error icon, OK button.
    virtual void critical(QWidget* parent, const QString& caption, const QString& text);
    // Warning icon, OK button.
    virtual void warning(QWidget* parent, const QString& caption, const QString& text);
    // No icon, OK button.
    virtual void message(QWidget* parent, const QString& text);
    // Empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& filter);
    virtual QString saveFileName(QWidget* parent);
};

}  // namespace ts
