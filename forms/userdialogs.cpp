#include "userdialogs.h"

#include <QApplication>
#include <QFileDialog>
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

QString UserDialogs::openFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString UserDialogs::saveFileName(QWidget* parent) { return QFileDialog::getSaveFileName(parent); }

}  // namespace ts
