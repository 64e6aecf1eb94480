#include "readmewindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ts {

namespace {
// More than any read-me: a file this large is not one.
constexpr qint64 kMaxBytes = 4 << 20;
}  // namespace

ReadMeWindow::ReadMeWindow(QWidget* parent) : QDialog(parent), text_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Read me"));
    text_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(900, 720);
}

QString ReadMeWindow::showFile(const QString& path) {
    // Only a regular file: a FIFO in its place would hold the window forever.
    if (!QFileInfo(path).isFile()) return path + QStringLiteral(": not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": cannot be read (") + file.errorString() + ")";
    if (file.size() > kMaxBytes) return path + QStringLiteral(": too large for a read-me");
    text_->setMarkdown(QString::fromUtf8(file.read(kMaxBytes)));
    return {};
}

}  // namespace ts
