/*
 * Acts on modal dialogs from a polling timer, measures laid-out controls against their size hints,
 * and swaps the desktop opener for a recorder. whenModal has to be called before the code that
 * blocks in exec(), because its timer fires from the event loop that runs there.
 * verifyNothingClipped brings up each visible tab in turn and lets checkControls name the first
 * control that is too small or sticks out.
 */
#include "support/DialogTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>

namespace apptest {

std::shared_ptr<bool> whenModal(std::function<void(QDialog*)> action, int timeoutMs)
{
    // Shared with the timer's lambda, so the caller can read it after exec() has returned; it
    // stays false if no dialog came in time.
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ran, waited, timeoutMs, action] {
        // A modal widget that is not a QDialog counts as none. The wait is summed from nominal 10
        // ms ticks, not from a clock: with 15000 the timer gives up on tick 1501.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        *waited += timer->interval();
        if (!dialog || !dialog->isVisible()) {
            if (*waited > timeoutMs) timer->deleteLater();
            return;
        }
        // Stopped before the action runs: the action may spin an event loop of its own, in which
        // another tick would run it a second time.
        timer->stop();
        timer->deleteLater();
        QPointer<QDialog> guard(dialog);
        action(dialog);
        *ran = true;
        if (guard && guard->isVisible()) guard->reject();
    });
    timer->start(10);
    return ran;
}

namespace {

bool checkControls(QWidget* root, const QString& where, QString& problem)
{
    const QRect inside = root->rect();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Pages behind the current tab count as hidden, so one call covers only what shows now.
        // root itself must be shown, or every control is skipped.
        if (!w->isVisibleTo(root) || !w->isVisible()) continue;
        const auto* label = qobject_cast<QLabel*>(w);
        const bool measured = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                              qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                              (label && !label->wordWrap() && !label->hasScaledContents());
        if (!measured) continue;
        // Controls inside composite widgets (the tab bar's scroll buttons,
        // a spin box's editor) are their parent's business.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()) ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QSize need = w->minimumSizeHint();
        // Some widgets give no minimum hint; an invalid size would let any width and height pass.
        if (!need.isValid()) need = w->sizeHint();
        // A control that wraps its text needs the height of the wrapped text
        // at the width it got.
        if (w->hasHeightForWidth()) need.setHeight(std::max(need.height(), w->heightForWidth(w->width())));
        const QRect placed(w->mapTo(root, QPoint(0, 0)), w->size());
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        if (w->width() < need.width() || w->height() < need.height()) {
            problem = QStringLiteral("%1: %2 is %3x%4 but needs %5x%6")
                          .arg(where, name)
                          .arg(w->width())
                          .arg(w->height())
                          .arg(need.width())
                          .arg(need.height());
            return false;
        }
        if (!inside.contains(placed)) {
            problem = QStringLiteral("%1: %2 lies outside the window").arg(where, name);
            return false;
        }
    }
    return true;
}

} // namespace

// QVERIFY2 returns from this function only: after a failure the caller runs on, and the tab that
// failed stays in front.
void verifyNothingClipped(QWidget* widget, const QString& what)
{
    QString problem;
    const QList<QTabWidget*> tabs = widget->findChildren<QTabWidget*>();
    if (tabs.isEmpty()) {
        QVERIFY2(checkControls(widget, what, problem), qPrintable(problem));
        return;
    }
    for (QTabWidget* pages : tabs) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            // Changing the page only posts the layout request; unsent, the new page would be
            // measured with stale sizes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(checkControls(widget, what + QLatin1Char('/') + pages->tabText(i), problem), qPrintable(problem));
        }
        pages->setCurrentIndex(shown);
    }
}

// opened is declared before previous_, so it exists when the lambda is installed. The lambda holds
// this, which is why the class cannot be copied.
UrlRecorder::UrlRecorder() : previous_(setDesktopOpener([this](const QUrl& url) { opened << url; })) {}

UrlRecorder::~UrlRecorder() { setDesktopOpener(std::move(previous_)); }

} // namespace apptest

