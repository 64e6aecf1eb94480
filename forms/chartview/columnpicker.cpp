/*
 * Filters a list of names as the user types and emits the one picked. Text in the search box hides
 * the rows that don't match and makes the first remaining row current, while a key filter on that
 * box passes the arrow and page keys to the list and turns Enter into a pick. Keyboard focus can
 * thus stay in the search box throughout.
 */
#include "columnpicker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace ts {
namespace {
constexpr int kShownRows = 14;  // rows on screen before the list scrolls
}  // namespace

ColumnPicker::ColumnPicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search columns"));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    layout->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setUniformItemSizes(true);
    list_->setFixedHeight(list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) * kShownRows
                                                       : fontMetrics().height() * kShownRows);
    layout->addWidget(list_);
    // Inside a menu the picker takes the keys as soon as it is the active item.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(search_);
    connect(search_, &QLineEdit::textChanged, this, &ColumnPicker::applySearch);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit chosen(item->text()); });
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit chosen(item->text()); });
}

void ColumnPicker::setColumns(const QStringList& names) {
    list_->clear();
    list_->addItems(names);
    search_->clear();
    // Clearing a box that is already empty emits no textChanged, so the search is applied here
    // directly to give the new rows a current item.
    applySearch();
}

QStringList ColumnPicker::shownColumns() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden()) names << list_->item(i)->text();
    return names;
}

void ColumnPicker::applySearch() {
    const QString text = search_->text().trimmed();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Every name contains the empty text, so an empty search shows all rows; "alt" would keep
        // both "Alt" and "BaroAlt".
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
        if (!first && !item->isHidden()) first = item;
    }
    // With no match `first` is null and the list has no current row, so Enter then picks nothing.
    list_->setCurrentItem(first);
}

bool ColumnPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != search_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QListWidgetItem* item = list_->currentItem(); item && !item->isHidden())
                emit chosen(item->text());
            // Enter is consumed even when nothing was picked, so it does not go on to the search
            // box.
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            // The list moves while the search box keeps the keys for the text.
            QCoreApplication::sendEvent(list_, event);
            return true;
        default:
            return false;
    }
}

}  // namespace ts
