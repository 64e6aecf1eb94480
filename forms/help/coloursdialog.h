#pragma once
// "Help > Colours": what the table's cell colours and the map's marks mean, each beside a
// swatch drawn from the colour the table or the map paints.
#include <QDialog>
#include <QString>

class QTextBrowser;

namespace ts {

// The key as HTML: a row per colour, with its swatch.
QString ColourKeyHtml();

class ColoursDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ColoursDialog(QWidget* parent);
    QTextBrowser* text() const { return text_; }

  private:
    QTextBrowser* text_;
};

}  // namespace ts
