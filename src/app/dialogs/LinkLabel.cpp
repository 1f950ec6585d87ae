#include "dialogs/LinkLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

bool OpenAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return false;
    QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    // A mail address from a database names the recipient and nothing more:
    // header fields such as attach= would let a publisher make the mail
    // program pick up the user's files.
    if (scheme == QLatin1String("mailto")) url.setQuery(QString());
    // The desktop's answer is not ours to report: an address that no
    // program takes simply opens nothing.
    QDesktopServices::openUrl(url);
    return true;
}

bool OpenMailTo(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return false;
    return OpenAddress(QStringLiteral("mailto:") + trimmed);
}

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    // Texts from databases are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont underlined; // only the underline; the rest follows the dialog's font
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

void TLinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// The meta-object code stays with its class.
#include "moc_LinkLabel.cpp"
