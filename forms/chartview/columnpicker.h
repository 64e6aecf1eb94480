#pragma once
// The columns a user chart offers, in a list with a search box above it: a log has some 75
// columns, more than a menu shows on a small screen without breaking into columns.
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace ts {

class ColumnPicker : public QWidget {
    Q_OBJECT
  public:
    explicit ColumnPicker(QWidget* parent = nullptr);

    // In the table's order; the search box is emptied.
    void setColumns(const QStringList& names);
    // What the search leaves of them: those that hold its text, in any case.
    QStringList shownColumns() const;
    QLineEdit* searchBox() const { return search_; }
    QListWidget* list() const { return list_; }

  signals:
    // A click or Enter on a column; Enter in the search box takes the current one, at first
    // the first the search leaves.
    void chosen(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applySearch();

    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace ts
