#include "shortcutsdialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ts {

namespace {

QString KeysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& k : keys) texts << k.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(", "));
}

// "&File" -> "File"; "&&" stays one "&".
QString Caption(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    out.remove(QLatin1Char('&'));
    out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return out;
}

void CollectMenu(const QMenu& menu, const QString& path, std::vector<ShortcutEntry>& out) {
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString name = path + QStringLiteral(" > ") + Caption(a->text());
        if (a->menu())
            CollectMenu(*a->menu(), name, out);
        else if (!a->shortcuts().isEmpty())
            out.push_back({KeysText(a->shortcuts()), name});
    }
}

}  // namespace

std::vector<ShortcutEntry> CollectShortcuts(const QMainWindow& window) {
    std::vector<ShortcutEntry> out;
    for (const QAction* top : window.menuBar()->actions())
        if (top->menu()) CollectMenu(*top->menu(), Caption(top->text()), out);
    for (const QShortcut* s : window.findChildren<QShortcut*>())
        if (!s->whatsThis().isEmpty() && !s->key().isEmpty())
            out.push_back({KeysText(s->keys()), s->whatsThis()});
    return out;
}

ShortcutsDialog::ShortcutsDialog(QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Command")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(520, 520);
}

void ShortcutsDialog::showFor(const QMainWindow& window) {
    const std::vector<ShortcutEntry> entries = CollectShortcuts(window);
    table_->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const ShortcutEntry& e = entries[static_cast<size_t>(r)];
        table_->setItem(r, 0, new QTableWidgetItem(e.keys));
        table_->setItem(r, 1, new QTableWidgetItem(e.command));
    }
    table_->resizeColumnToContents(0);
    show();
    raise();
    activateWindow();
}

}  // namespace ts
