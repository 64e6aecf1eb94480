/*
 * Shows and hides the signs of a running load. They are built once, hidden; showRead() turns them
 * on, endCancel() takes away the ways to stop, and end() clears the rest. waitCursor_ keeps the
 * application's cursor stack balanced.
 */
#include "loadprogress.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include "loadjob.h"

namespace ts {

LoadProgress::LoadProgress(QBoxLayout* column, QWidget* window)
    : QObject(window),
      bar_(new QProgressBar(column->parentWidget())),
      cancel_(new QPushButton(QStringLiteral("Cancel"), column->parentWidget())),
      key_(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    bar_->setFixedHeight(kBarHeight);
    bar_->setRange(0, LoadJob::kProgressMax);
    bar_->setTextVisible(false);
    bar_->hide();
    row->addWidget(bar_);
    cancel_->setFixedHeight(kBarHeight + 4);
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &LoadProgress::cancelRequested);
    row->addWidget(cancel_);
    column->addLayout(row);
    // Escape stops a load from any window of the program.
    key_->setContext(Qt::ApplicationShortcut);
    // Off while nothing loads, or the shortcut would keep Escape from the rest of the program.
    key_->setEnabled(false);
    key_->setWhatsThis(QStringLiteral("Stop the load"));
    connect(key_, &QShortcut::activated, this, &LoadProgress::cancelRequested);
}

void LoadProgress::showRead() {
    bar_->show();
    cancel_->show();
    key_->setEnabled(true);
    // Override cursors stack: a second one would survive the single restore in end().
    if (!waitCursor_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
}

void LoadProgress::showCharts() { bar_->show(); }

void LoadProgress::endCancel() {
    key_->setEnabled(false);
    cancel_->hide();
}

void LoadProgress::end() {
    endCancel();
    // Charts can be shown without a read, and then there is no cursor to restore.
    if (waitCursor_) QGuiApplication::restoreOverrideCursor();
    waitCursor_ = false;
    bar_->hide();
}

}  // namespace ts
