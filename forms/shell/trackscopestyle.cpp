/*
 * Adjusts a copy of the style option and passes it to QProxyStyle, so the base style still draws
 * the text and backgrounds. Header labels and menu bar items with an icon are treated specially;
 * everything else goes through unchanged. sizeFromContents reserves the icon's width plus kGap and
 * drawControl shifts the text by the same amount, so the two must change together.
 */
#include "trackscopestyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace ts {

namespace {
constexpr int kGap = 4;
}

void TrackScopeStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (element == CE_HeaderLabel) {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            QStyleOptionHeader elided(*header);
            // Leaves kGap free at both ends: a section 100 pixels wide gives the text 92.
            elided.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight,
                                                         header->rect.width() - 2 * kGap);
            QProxyStyle::drawControl(element, &elided, painter, widget);
            return;
        }
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuBarItem || !item || item->icon.isNull()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    QStyleOptionMenuItem textOnly(*item);
    textOnly.icon = QIcon();
    textOnly.rect.adjust(extent + kGap, 0, 0, 0);
    // Background over the whole item, then the text shifted right of the icon.
    QStyleOptionMenuItem background(*item);
    background.icon = QIcon();
    background.text.clear();
    QProxyStyle::drawControl(element, &background, painter, widget);
    QProxyStyle::drawControl(element, &textOnly, painter, widget);
    // QRect::center() rounds down, hence the + 1: in an item 22 pixels high starting at 0 the
    // centre is 10, so a 16-pixel icon starts at 3 and leaves 3 pixels above and below.
    const QRect iconRect(item->rect.left() + kGap, item->rect.center().y() - extent / 2 + 1, extent,
                         extent);
    item->icon.paint(painter, iconRect);
}

QSize TrackScopeStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                        const QSize& size, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuBarItem || !item || item->icon.isNull())
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The menu bar sizes an item with an icon for the icon alone.
    const int extent = pixelMetric(PM_SmallIconSize, option, widget);
    QSize content = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    content.rwidth() += extent + kGap;
    content.setHeight(std::max(content.height(), extent));
    return QProxyStyle::sizeFromContents(type, option, content, widget);
}

}  // namespace ts
