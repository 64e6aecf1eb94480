#include "userdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace ts {

void UserDialogs::critical(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::critical(parent, caption, text);
}

void UserDialogs::warning(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::warning(parent, caption, text);
}

void UserDialogs::message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

QString UserDialogs::openFileName(QWidget* parent, const QString& filter,
                                  const QString& directory) {
    return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
}

QString UserDialogs::saveFileName(QWidget* parent, const QString& suggestion) {
    return QFileDialog::getSaveFileName(parent, QString(), suggestion);
}

std::optional<QString> UserDialogs::askText(QWidget* parent, const QString& title,
                                            const QString& label) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

void UserDialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

}  // namespace ts
