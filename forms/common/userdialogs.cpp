/*
 * Runs the modal boxes and dialogs and hands back the answer, blocking the caller until the user
 * has given one. The error, warning and message boxes share ShowPlainBox(), which switches off
 * Qt's guessing between plain and rich text. A cancelled dialog comes back as an empty string or
 * an empty optional, so callers test the result before they use it.
 */
#include "userdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

namespace ts {

// Builds the box itself instead of calling QMessageBox's static functions, because those offer no
// way to set the text format.
void UserDialogs::ShowPlainBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                               const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void UserDialogs::MakePlain(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString UserDialogs::PlainToolTip(const QString& text) {
    // The text is escaped and wrapped in a paragraph, so Qt reads it as markup that displays the
    // original characters. An empty text stays empty: converted, it would be a non-empty string
    // and no longer mean "no tooltip".
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

void UserDialogs::critical(QWidget* parent, const QString& caption, const QString& text) {
    ShowPlainBox(parent, QMessageBox::Critical, caption, text);
}

void UserDialogs::warning(QWidget* parent, const QString& caption, const QString& text) {
    ShowPlainBox(parent, QMessageBox::Warning, caption, text);
}

void UserDialogs::message(QWidget* parent, const QString& text) {
    ShowPlainBox(parent, QMessageBox::NoIcon, QApplication::applicationName(), text);
}

QString UserDialogs::openFileName(QWidget* parent, const QString& filter,
                                  const QString& directory) {
    return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
}

QString UserDialogs::folderName(QWidget* parent, const QString& caption, const QString& directory) {
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

// Uses a dialog object rather than the static getSaveFileName(), because the default suffix has to
// follow the filter while the dialog is open.
QString UserDialogs::saveFileName(QWidget* parent, const QString& suggestion,
                                  const QString& filters, const QString& caption) {
    QFileDialog dialog(parent, caption, suggestion, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // "PNG image (*.png)" -> "png"
    const auto suffixOf = [](const QString& filter) {
        // Takes the first pattern only: "(*.jpg *.jpeg)" gives "jpg". A filter such as "(*)" does
        // not match, and the empty suffix adds nothing to the name.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\(\\*\\.([^ )]+)")).match(filter);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    // Set once by hand, since filterSelected comes only when the user picks a filter.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string if the list is empty, where an index would fail.
    return dialog.selectedFiles().value(0);
}

QString UserDialogs::openFolderName(QWidget* parent, const QString& caption,
                                    const QString& directory) {
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

bool UserDialogs::confirm(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes. Closing the box without choosing counts as No.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<ImageSizeChoice> UserDialogs::askImageSize(QWidget* parent, QSize suggested,
                                                         QSize window, double scale) {
    ImageSizeDialog dialog(parent, suggested, window, scale);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The dialog is closed but still alive here, so its boxes can be read.
    return dialog.choice();
}

std::optional<QString> UserDialogs::askText(QWidget* parent, const QString& title,
                                            const QString& label) {
    // Tells an empty text confirmed with OK from a cancelled dialog, as getText() returns an empty
    // string for both.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

void UserDialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

}  // namespace ts
