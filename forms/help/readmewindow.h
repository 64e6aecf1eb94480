#pragma once
// "Help > Read me": the README shipped with the data files, shown read-only in a window of its
// own, so it reads the same with or without a Markdown viewer on the desktop.
#include <QDialog>
#include <QString>

class QTextBrowser;

namespace ts {

class ReadMeWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kFileName = "README.md";

    explicit ReadMeWindow(QWidget* parent);
    // The file's text; empty on success, else the error naming the file.
    QString showFile(const QString& path);
    QTextBrowser* text() const { return text_; }

  private:
    QTextBrowser* text_;
};

}  // namespace ts
