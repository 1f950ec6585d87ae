#pragma once
// Addresses the dialogs hand to the desktop, and the label that looks and
// acts like a link (blue, underlined, hand cursor, click).
#include <QLabel>
#include <QString>

// Opens a web or mail address with the desktop's application for it. Only
// http, https and mailto addresses are opened; a bare host name counts as
// http. Anything else (file:, javascript:, other programs' schemes) is
// refused, and a mail address loses any header fields after '?'. Returns
// whether the address was handed to the desktop.
bool OpenAddress(const QString& address);

// A new e-mail to the address ("mailto:" + address).
bool OpenMailTo(const QString& address);

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
};
