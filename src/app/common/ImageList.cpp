// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTabWidget>
#include <array>
#include <cmath>

namespace {

// Side length of the drawn pictures in pixels. The coordinates in the drawing functions are
// written out for 16 by 16, so another value here would not scale them.
constexpr int kSize = 16;

// Pairs an icon index with a theme icon name. An index without an entry, such as Tree or KeyWords,
// is shown from its drawing whatever the theme offers.
struct ThemeEntry {
    int index;
    const char* themeName;
};

// Theme names from the freedesktop icon naming specification.
constexpr ThemeEntry kThemeNames[] = {
    {ImageIndex::MainCategory, "folder"},
    {ImageIndex::SubCategory, "folder"},
    {ImageIndex::SubCategoryOpen, "folder-open"},
    {ImageIndex::Article, "text-html"},
    {ImageIndex::Close, "application-exit"},
    {ImageIndex::InstallDatabase, "document-new"},
    {ImageIndex::DatabaseInfo, "dialog-information"},
    {ImageIndex::Options, "preferences-system"},
    {ImageIndex::Search, "edit-find"},
    {ImageIndex::Print, "document-print"},
    {ImageIndex::AddFavorite, "bookmark-new"},
    {ImageIndex::Expand, "list-add"},
    {ImageIndex::Collapse, "list-remove"},
    {ImageIndex::Back, "go-previous"},
    {ImageIndex::Forward, "go-next"},
    {ImageIndex::QuickStart, "help-contents"},
    {ImageIndex::Feedback, "mail-send"},
    {ImageIndex::Editorial, "accessories-text-editor"},
};

// A transparent pixmap with a painter already open on it. Draw through p() first and call icon()
// last, since icon() closes the painter.
class Canvas {
public:
    Canvas() : pixmap_(kSize, kSize)
    {
        // A new QPixmap has undefined content, so it is cleared before the painter starts.
        pixmap_.fill(Qt::transparent);
        painter_.begin(&pixmap_);
        painter_.setRenderHint(QPainter::Antialiasing);
    }
    QPainter& p() { return painter_; }
    QIcon icon()
    {
        // Painting has to end before the pixmap is handed to the icon, so that the picture is
        // complete and no longer in use by a painter.
        painter_.end();
        return QIcon(pixmap_);
    }

private:
    // The order of these two members matters: painter_ is destroyed before pixmap_, so a canvas
    // dropped without icon() still ends its painter while the pixmap exists.
    QPixmap pixmap_;
    QPainter painter_;
};

void folder(QPainter& p, bool open)
{
    p.setPen(QColor(0x8a, 0x6a, 0x10));
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (open) {
        p.setBrush(QColor(0xfa, 0xdc, 0x78));
        // The open folder is the closed one with a lighter, slanted front painted over its body,
        // so the body must come first.
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.drawPath(flap);
    }
}

// Rule i lies at y = 4.5 + 2 * i. Five rules end at 12.5, inside the sheet, whose lower edge is at
// 14.5; a sixth would fall on that edge.
void page(QPainter& p, QColor paper, QColor lines, int lineCount)
{
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(paper);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(lines);
    for (int i = 0; i < lineCount; ++i) p.drawLine(QPointF(5.5, 4.5 + 2 * i), QPointF(10.5, 4.5 + 2 * i));
}

// The two shapes mirror each other about x = 8, each x becoming 16 - x, so a change to one needs
// the same change in the other.
void arrow(QPainter& p, bool left, QColor color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPolygonF shape;
    if (left)
        shape << QPointF(1, 8) << QPointF(8, 2) << QPointF(8, 5.5) << QPointF(15, 5.5) << QPointF(15, 10.5)
              << QPointF(8, 10.5) << QPointF(8, 14);
    else
        shape << QPointF(15, 8) << QPointF(8, 2) << QPointF(8, 5.5) << QPointF(1, 5.5) << QPointF(1, 10.5)
              << QPointF(8, 10.5) << QPointF(8, 14);
    p.drawPolygon(shape);
}

// The sign uses whole coordinates because its pen is two pixels wide: centred on 8, it covers 7 to
// 9 exactly. Minus is the plus without its upright stroke.
void boxedSign(QPainter& p, bool plus)
{
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(QColor(0x20, 0x50, 0xa0), 2));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
    if (plus) p.drawLine(QPointF(8, 5), QPointF(8, 11));
}

// Draws a white "i" on a disc; the dot is a single point that gets its size from the pen width of
// 2. The rim is derived from the fill, so callers pass one colour.
void infoCircle(QPainter& p, QColor fill)
{
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(8, 7), QPointF(8, 12));
    p.drawPoint(QPointF(8, 4.5));
}

void note(QPainter& p, bool filled)
{
    p.setPen(QColor(0x80, 0x70, 0x20));
    p.setBrush(filled ? QColor(0xff, 0xf0, 0x80) : QColor(0xf4, 0xf4, 0xf0));
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (filled) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        // Gives three lines of writing, at y = 5.5, 8.5 and 11.5; the empty note has none.
        for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
    }
}

// Draws the picture for an index on a fresh canvas. Numbers without a case, such as the gaps 5 and
// 8 to 10, give an empty icon.
QIcon drawn(int index)
{
    Canvas c;
    QPainter& p = c.p();
    switch (index) {
    case ImageIndex::MainCategory:
    case ImageIndex::SubCategory: folder(p, false); break;
    case ImageIndex::SubCategoryOpen: folder(p, true); break;
    case ImageIndex::Article: page(p, Qt::white, QColor(0x30, 0x60, 0xc0), 5); break;
    case ImageIndex::ArticleNotLoaded: page(p, QColor(0xe0, 0xe0, 0xe0), QColor(0xa0, 0xa0, 0xa0), 2); break;
    case ImageIndex::Editorial: page(p, QColor(0xff, 0xfb, 0xe8), QColor(0x80, 0x40, 0x20), 5); break;
    case ImageIndex::Close:
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case ImageIndex::InstallDatabase:
        p.setPen(QColor(0x30, 0x50, 0x80));
        p.setBrush(QColor(0x90, 0xb0, 0xe0));
        p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
        p.drawRect(QRectF(2.5, 3.5, 11, 10));
        p.setPen(QPen(QColor(0x10, 0x90, 0x10), 2));
        p.drawLine(QPointF(8, 6), QPointF(8, 12));
        p.drawLine(QPointF(5, 9), QPointF(11, 9));
        break;
    case ImageIndex::DatabaseInfo: infoCircle(p, QColor(0x30, 0x70, 0xd0)); break;
    case ImageIndex::InfosFilled: infoCircle(p, QColor(0x20, 0x90, 0x30)); break;
    case ImageIndex::InfosEmpty: infoCircle(p, QColor(0xa0, 0xa0, 0xa0)); break;
    case ImageIndex::Options:
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 3));
        // Four strokes through the centre, at 0, 45, 90 and 135 degrees, make eight teeth. Saving
        // and restoring the painter keeps each rotation from adding to the one before.
        for (int a = 0; a < 180; a += 45) {
            p.save();
            p.translate(8, 8);
            p.rotate(a);
            p.drawLine(QPointF(-6.5, 0), QPointF(6.5, 0));
            p.restore();
        }
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(QColor(0xc0, 0xc0, 0xc0));
        // The disc of radius 4.5 covers the crossing strokes, whose ends at 6.5 remain visible as
        // teeth.
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    case ImageIndex::Search:
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.setBrush(QColor(0xd0, 0xe8, 0xff));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case ImageIndex::Tree:
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(QPointF(3.5, 3), QPointF(3.5, 12.5));
        p.drawLine(QPointF(3.5, 7.5), QPointF(7, 7.5));
        p.drawLine(QPointF(3.5, 12.5), QPointF(7, 12.5));
        p.setBrush(QColor(0xf0, 0xc0, 0x40));
        // Painted after the trunk line, so the box covers the line's upper end.
        p.drawRect(QRectF(1.5, 0.5, 5, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 6, 7, 3));
        p.drawRect(QRectF(7.5, 11, 7, 3));
        break;
    case ImageIndex::Print:
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        // The body overlaps the sheet behind it, and the sheet drawn next overlaps the body; the
        // order of the three rectangles makes the depth.
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case ImageIndex::AddFavorite: {
        p.setPen(QColor(0xa0, 0x70, 0x00));
        p.setBrush(QColor(0xff, 0xd0, 0x20));
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between radius 7 and 3. Since y grows
        // downwards, the start at -90 degrees points up: corner 0 is (8, 1.5), and corner 5 is the
        // inner one at (8, 11.5).
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? 7.0 : 3.0;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case ImageIndex::Expand: boxedSign(p, true); break;
    case ImageIndex::Collapse: boxedSign(p, false); break;
    case ImageIndex::Back: arrow(p, true, QColor(0x20, 0x80, 0x30)); break;
    case ImageIndex::Forward: arrow(p, false, QColor(0x20, 0x80, 0x30)); break;
    case ImageIndex::QuickStart: {
        p.setPen(QColor(0x20, 0x40, 0x90));
        p.setBrush(QColor(0x40, 0x80, 0xe0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont font = p.font();
        // A size in pixels, not points, keeps the sign fitting the fixed circle at any screen
        // resolution.
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case ImageIndex::Feedback:
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
        break;
    case ImageIndex::NoteFilled: note(p, true); break;
    case ImageIndex::NoteEmpty: note(p, false); break;
    case ImageIndex::KeyWords:
        p.setPen(QPen(QColor(0xa0, 0x80, 0x10), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 5, 6, 6));
        p.drawLine(QPointF(7.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
        p.drawLine(QPointF(14.5, 8), QPointF(14.5, 11));
        break;
    default: return QIcon();
    }
    return c.icon();
}

// The drawing is made in any case, because fromTheme needs it at hand as the fallback for a theme
// without that name.
QIcon build(int index)
{
    QIcon fallback = drawn(index);
    for (const ThemeEntry& entry : kThemeNames)
        if (entry.index == index) return QIcon::fromTheme(QString::fromLatin1(entry.themeName), fallback);
    return fallback;
}

} // namespace

// Builds each icon at its first request and returns the kept one afterwards. The cache has no lock
// and holds pixmaps, so calls belong on the GUI thread.
QIcon ImageList1(int index)
{
    // Both arrays have Count elements, so this check must precede the indexing; 0 to 28 pass.
    if (index < 0 || index >= ImageIndex::Count) return QIcon();
    static std::array<QIcon, ImageIndex::Count> cache;
    // A separate flag is needed because an empty icon is a valid result for a gap in the numbers;
    // testing the icon itself would build it again at each request.
    static std::array<bool, ImageIndex::Count> built{};
    const auto i = static_cast<size_t>(index);
    if (!built[i]) {
        cache[i] = build(index);
        built[i] = true;
    }
    return cache[i];
}

void SetTabImage(QWidget* tab, int imageIndex)
{
    // Stored before the search for a QTabWidget, so the index is kept even if the tab has no
    // parent yet.
    tab->setProperty("ImageIndex", imageIndex);
    // QTabWidget keeps its pages in an inner stacked widget, so the direct parent of a page is not
    // the QTabWidget itself.
    for (QWidget* parent = tab->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* pages = qobject_cast<QTabWidget*>(parent)) {
            // Gives -1 when tab is only nested inside a page. No icon is set then, and the search
            // still ends at this nearest QTabWidget.
            const int index = pages->indexOf(tab);
            if (index >= 0) pages->setTabIcon(index, ImageList1(imageIndex));
            return;
        }
    }
}

// Gives 0 for a tab that never got an image, which is the same number as MainCategory.
int TabImageIndex(const QWidget* tab) { return tab->property("ImageIndex").toInt(); }
