#pragma once
// "Help > Keyboard shortcuts": every key of the window, read from the menus' items and the
// window's own shortcuts each time it is shown, so the list is never behind the menus.
#include <QDialog>
#include <QString>
#include <vector>

class QMainWindow;
class QTableWidget;

namespace ts {

struct ShortcutEntry {
    QString keys;     // "Ctrl+O", several joined by ", "
    QString command;  // "File > Open GPX ..."
};

// The items of the window's menu bar (submenus too) that have keys, in menu order, then the
// window's shortcuts that say what they do (their whatsThis).
std::vector<ShortcutEntry> CollectShortcuts(const QMainWindow& window);

class ShortcutsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ShortcutsDialog(QWidget* parent);
    void showFor(const QMainWindow& window);
    QTableWidget* table() const { return table_; }

  private:
    QTableWidget* table_;
};

}  // namespace ts
