// SPDX-License-Identifier: GPL-3.0-or-later
#include "WachstorForm.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// A failed step: its message goes to the error box and no field changes.
class StepError : public std::runtime_error {
public:
    // The QString is kept beside the base class's text, so the error box shows the message without
    // converting it back.
    explicit StepError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Arial, or the metric-compatible face the system has in its place.
QFont arial(int pixelSize, bool bold = false)
{
    QFont font;
    // Qt tries the families in this order.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int pixelSize)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(arial(pixelSize));
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFont(arial(16, true));
    edit->setMinimumWidth(220);
    QPalette look = edit->palette();
    look.setColor(QPalette::Text, QColor(0, 0, 255));
    edit->setPalette(look);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(75, 25);
    return button;
}

// Stops a result that overflowed before it is stored: a population of 1e308 with 900 % growth has
// the factor 10 and becomes infinite. NaN is caught too.
double checkedResult(double value)
{
    if (!std::isfinite(value)) throw StepError(QStringLiteral("Gleitkommaüberlauf"));
    return value;
}

} // namespace

// The order matters: FormCreate writes into fields that buildControls creates, and the centring
// below uses the size set by resize.
TForm1::TForm1(NumberNotation notation, QWidget* parent) : QWidget(parent), m_notation(std::move(notation))
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/wachstor/wachstor.svg")));
    buildControls();
    resize(498, 283);
    // Centres within the available area, which leaves out task bars; without a screen the position
    // stays as it is.
    if (const QScreen* target = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(target->availableGeometry().center());
        move(frame.topLeft());
    }
    FormCreate();
}

// Every widget gets a parent and is deleted with the window. The controls start as children of the
// form; adding them to the grid moves them to fieldBlock.
void TForm1::buildControls()
{
    LUeberschrift = makeLabel(this, "LUeberschrift", QStringLiteral("Entwicklung der Weltbevölkerung"), 29);
    LUeberschrift->setAlignment(Qt::AlignCenter);
    LJahr = makeLabel(this, "LJahr", QStringLiteral("Jahr"), 19);
    LAnzahl = makeLabel(this, "LAnzahl", QStringLiteral("Population"), 19);
    LWFaktor = makeLabel(this, "LWFaktor", QStringLiteral("Wachstum pro Jahr in %"), 19);
    EJahr = makeEdit(this, "EJahr");
    EPopulation = makeEdit(this, "EPopulation");
    EWFaktor = makeEdit(this, "EWFaktor");
    LJahr->setBuddy(EJahr);
    LAnzahl->setBuddy(EPopulation);
    LWFaktor->setBuddy(EWFaktor);
    BZureck = makeButton(this, "BZureck", QStringLiteral("<"));
    BWeiter = makeButton(this, "BWeiter", QStringLiteral(">"));
    connect(BWeiter, &QPushButton::clicked, this, &TForm1::BWeiterClick);
    connect(BZureck, &QPushButton::clicked, this, &TForm1::BZureckClick);

    // Labels and fields stay one compact block, centred in a larger window.
    auto* fieldBlock = new QWidget(this);
    auto* fields = new QGridLayout(fieldBlock);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(16);
    fields->setVerticalSpacing(10);
    fields->addWidget(LJahr, 0, 0);
    fields->addWidget(EJahr, 0, 1);
    fields->addWidget(LAnzahl, 1, 0);
    fields->addWidget(EPopulation, 1, 1);
    fields->addWidget(LWFaktor, 2, 0);
    fields->addWidget(EWFaktor, 2, 1);

    // Created without a parent; the page layout takes ownership when it is added at the end.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BZureck);
    buttons->addStretch(1);
    buttons->addWidget(BWeiter);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 12, 24, 16);
    page->addWidget(LUeberschrift);
    // This stretch and the equal one below the block share the spare height, which keeps the block
    // centred vertically.
    page->addStretch(1);
    page->addWidget(fieldBlock, 0, Qt::AlignHCenter);
    page->addStretch(1);
    page->addLayout(buttons);
}

void TForm1::FormCreate()
{
    EJahr->setText(QStringLiteral("2006"));
    // "6,6" and "1,2" in German notation; in the user's own notation so that
    // the first click reads them under any locale.
    const QString& point = m_notation.decimalSeparator();
    EPopulation->setText(QStringLiteral("6") + point + QStringLiteral("6"));
    EWFaktor->setText(QStringLiteral("1") + point + QStringLiteral("2"));
}

void TForm1::BWeiterClick() { runStep(&TForm1::JahrWeiter); }

void TForm1::BZureckClick() { runStep(&TForm1::JahrZurueck); }

// Fields are written only once the whole step has succeeded.
void TForm1::runStep(Step step)
{
    // Each click starts from the visible text, not from the values of the last step. A failed step
    // may leave changed members behind, but the next click reads them anew.
    try {
        readFields();
        (this->*step)();
        writeFields();
    } catch (const StepError& error) {
        QMessageBox::critical(this, QStringLiteral("Wachstor"), error.message());
    }
}

// Checks all three texts before assigning a member, so one bad entry leaves the old values
// complete. The first bad field, from top to bottom, is the one reported.
void TForm1::readFields()
{
    const auto year = NumberNotation::readInteger(EJahr->text());
    if (!year) throw StepError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(EJahr->text()));
    const auto population = m_notation.readFloat(EPopulation->text());
    if (!population) throw StepError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(EPopulation->text()));
    const auto growth = m_notation.readFloat(EWFaktor->text());
    if (!growth) throw StepError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(EWFaktor->text()));

    Jahr = *year;
    Population = *population;
    // Turns the percentage into a yearly multiplier: 1.2 gives 1.012, and -100 gives 0.
    Faktor = *growth / 100 + 1;
}

// From 2006 with 6.6 and 1.2 %, the population becomes 6.6 * 1.012 = 6.6792 and the year 2007; the
// field then shows 6,679 in German notation.
void TForm1::JahrWeiter()
{
    // Tested before the addition, since signed overflow is undefined in C++, and before the
    // population changes.
    if (Jahr == std::numeric_limits<std::int32_t>::max()) throw StepError(QStringLiteral("Integerüberlauf"));
    Population = checkedResult(Population * Faktor);
    Jahr = Jahr + 1;
}

// Undoes a forward step by dividing, but starts from the rounded text: 6.679 / 1.012 is about
// 6.5998, shown as 6,600 in German notation.
void TForm1::JahrZurueck()
{
    if (Jahr == std::numeric_limits<std::int32_t>::min()) throw StepError(QStringLiteral("Integerüberlauf"));
    // A growth of -100 % makes the factor 0; there is no earlier population to compute from it.
    if (Faktor == 0) throw StepError(QStringLiteral("Gleitkommadivision durch Null"));
    Population = checkedResult(Population / Faktor);
    Jahr = Jahr - 1;
}

// Writes what readFields accepts: the year without separators, the population in the same
// notation. The growth field is not rewritten and keeps the user's own text.
void TForm1::writeFields()
{
    EJahr->setText(QString::number(Jahr));
    EPopulation->setText(m_notation.format(Population));
}
