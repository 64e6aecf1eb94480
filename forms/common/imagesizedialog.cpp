/*
 * Lets the user pick an image's width, height and scale in three boxes that hold the only copy of
 * the values. The constructor fills them from the suggestion, the button overwrites both sides
 * with the window's size, and choice() reads them back. The caller runs the dialog and asks for
 * the choice once it is accepted.
 */
#include "imagesizedialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace ts {

ImageSizeDialog::ImageSizeDialog(QWidget* parent, QSize suggested, QSize window, double scale)
    : QDialog(parent),
      width_(new QSpinBox(this)),
      height_(new QSpinBox(this)),
      scale_(new QDoubleSpinBox(this)),
      windowSize_(new QPushButton(
          QStringLiteral("Window's size (%1 × %2)").arg(window.width()).arg(window.height()),
          this)) {
    setWindowTitle(QStringLiteral("Image size"));
    // The range must come before the value: a new spin box ends at 99 and would cut a suggested
    // 1280 down to that.
    for (QSpinBox* box : {width_, height_}) {
        box->setRange(kMinSide, kMaxSide);
        box->setSuffix(QStringLiteral(" px"));
    }
    // Values outside kMinSide to kMaxSide are clamped by the box, so a suggested width of 60
    // becomes 100.
    width_->setValue(suggested.width());
    height_->setValue(suggested.height());
    scale_->setRange(0.5, 4);
    scale_->setSingleStep(0.25);
    scale_->setDecimals(2);
    scale_->setValue(scale);
    scale_->setToolTip(QStringLiteral("Pixels of a PNG image for each pixel of the size"));

    auto* sides = new QHBoxLayout;
    sides->addWidget(width_);
    sides->addWidget(new QLabel(QStringLiteral("×"), this));
    sides->addWidget(height_);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Size:"), sides);
    form->addRow(QString(), windowSize_);
    form->addRow(QStringLiteral("Scale:"), scale_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // The size is captured by value, as the constructor's parameter is gone by the time of a
    // click.
    connect(windowSize_, &QPushButton::clicked, this, [this, window] {
        width_->setValue(window.width());
        height_->setValue(window.height());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Does not tell whether the dialog was accepted; the caller has to check the result of exec()
// first.
ImageSizeChoice ImageSizeDialog::choice() const {
    return {QSize(width_->value(), height_->value()), scale_->value()};
}

}  // namespace ts
