#pragma once
// Every message box and file dialog of the main window goes through here, so a test can
// answer them instead of blocking on a modal dialog.
#include <QMessageBox>
#include <QString>
#include <optional>

#include "imagesizedialog.h"

class QLabel;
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
    // Empty when cancelled. The dialogs start in `directory`, or at `suggestion`.
    virtual QString openFileName(QWidget* parent, const QString& filter,
                                 const QString& directory = {});
    // A folder; empty when cancelled.
    virtual QString folderName(QWidget* parent, const QString& caption,
                               const QString& directory = {});
    // With `filters` ("PNG image (*.png);;..."), a name typed without a suffix gets the one of
    // the filter chosen. `caption`: the dialog's title, when the item's name does not say
    // what is written.
    virtual QString saveFileName(QWidget* parent, const QString& suggestion = {},
                                 const QString& filters = {}, const QString& caption = {});
    // The size of an image to draw (ImageSizeDialog); none when cancelled.
    virtual std::optional<ImageSizeChoice> askImageSize(QWidget* parent, QSize suggested,
                                                        QSize window, double scale);
    // A folder to read; empty when cancelled.
    virtual QString openFolderName(QWidget* parent, const QString& caption,
                                   const QString& directory = {});
    // A question with Yes and No; true for Yes. The text is shown plain.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text);
    // One line of text; none when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title,
                                           const QString& label);
    virtual void about(QWidget* parent, const QString& title, const QString& text);

    // Texts from logs, file names and settings are shown as they are: a tag in them is text,
    // never markup. Every box and label that may show such a text goes through these.
    static void ShowPlainBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                             const QString& text);
    static void MakePlain(QLabel* label);
    // A tooltip is always read as markup when it looks like some; this one never is.
    static QString PlainToolTip(const QString& text);
};

}  // namespace ts
