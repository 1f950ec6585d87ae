// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ColorScheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// The palette and style name that applyColorScheme(false) goes back to.
struct DesktopLook {
    QPalette palette;
    QString style;
};

// Taken before the program changes either.
const DesktopLook& desktopLook()
{
    // Filled on the first call and fixed from then on, so that call has to come before any
    // setPalette or setStyle here.
    static const DesktopLook look{QApplication::palette(),
                                  QApplication::style() ? QApplication::style()->name() : QString()};
    return look;
}

QPalette darkPalette()
{
    const QColor window(0x2b, 0x2d, 0x30), base(0x1e, 0x1f, 0x22), text(0xdc, 0xdc, 0xdc);
    const QColor disabled(0x80, 0x80, 0x80), highlight(0x35, 0x74, 0xf0);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The bevel shades derive from window, whose HSV value is 48: lighter(150) raises it to about
    // 72, darker(150) lowers it to 32.
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(120));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    // Has to follow the calls above: setColor without a group writes all groups, Disabled
    // included, and would overwrite these greys.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// A widget with a style sheet of its own keeps the palette it was polished
// with, and so do the widgets around it: setting its sheet again polishes
// them with the new one.
void repolishStyleSheets()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (!widget->styleSheet().isEmpty()) widget->setStyleSheet(widget->styleSheet());
}

} // namespace

// Lightness runs from 0 to 255. The stored palette is asked, not the current one, so the answer
// stays the same after a switch to dark.
bool desktopPrefersDark() { return desktopLook().palette.color(QPalette::Window).lightness() < 128; }

void applyColorScheme(bool dark)
{
    // Needed on the dark path too: if this is the first call, it saves the desktop's look before
    // the lines below replace it.
    const DesktopLook& desktop = desktopLook();
    if (dark) {
        // create returns null for a style it does not know; the current style then stays and only
        // the palette changes.
        if (QApplication::style()->name() != QLatin1String("fusion"))
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        QApplication::setPalette(darkPalette());
    } else {
        if (!desktop.style.isEmpty() && QApplication::style()->name() != desktop.style)
            if (QStyle* own = QStyleFactory::create(desktop.style)) QApplication::setStyle(own);
        QApplication::setPalette(desktop.palette);
    }
    // Comes last, because the sheets are polished again with the style and palette in force at
    // that moment.
    repolishStyleSheets();
}
