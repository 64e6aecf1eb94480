#pragma once
// The program's tweaks of the platform style: menu bar titles with an icon keep their text
// (the icon goes before it), and header labels too long for their section end in "...".
#include <QProxyStyle>

namespace ts {

class TrackScopeStyle : public QProxyStyle {
    Q_OBJECT
  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};

}  // namespace ts
